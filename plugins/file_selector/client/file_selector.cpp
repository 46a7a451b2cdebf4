#include "plugins/file_selector/client/file_selector.h"

#include "engine/embedding/value.h"

#include <utility>

namespace file_selector {

namespace {

using engine::Value;

void setIfPresent(Value& map, const char* key, const std::optional<std::string>& text) {
    if (text) map.set(Value(key), Value(*text));
}

Value textList(const std::vector<std::string>& texts) {
    Value list = Value::list();
    for (const auto& text : texts) list.append(Value(text));
    return list;
}

Value filterList(const std::vector<FileTypeFilter>& filters) {
    Value list = Value::list();
    for (const auto& filter : filters) {
        list.append(Value::map({{"name", filter.name},
                                {"patterns", textList(filter.patterns)},
                                {"mimeTypes", textList(filter.mimeTypes)}}));
    }
    return list;
}

Value commonArguments(const std::optional<std::string>& title, const std::optional<std::string>& acceptLabel,
                      const std::optional<std::string>& initialDirectory) {
    Value args = Value::map();
    setIfPresent(args, "title", title);
    setIfPresent(args, "acceptLabel", acceptLabel);
    setIfPresent(args, "initialDirectory", initialDirectory);
    return args;
}

std::string quoted(const Value& reply) {
    switch (reply.type()) {
        case FL_VALUE_TYPE_STRING: return "\"" + std::string(reply.asString()) + "\"";
        case FL_VALUE_TYPE_NULL: return "null";
        case FL_VALUE_TYPE_MAP: return "a map";
        case FL_VALUE_TYPE_LIST: return "a list";
        default: return "a value of type " + std::to_string(static_cast<int>(reply.type()));
    }
}

// True for "selected", false for "cancelled"; anything else is malformed.
bool wasSelected(const Value& reply, const char* method) {
    if (reply.type() == FL_VALUE_TYPE_MAP) {
        auto result = reply.lookup("result");
        if (result && result->type() == FL_VALUE_TYPE_STRING) {
            if (result->asString() == "selected") return true;
            if (result->asString() == "cancelled") return false;
        }
    }
    throw FormatException(std::string(method) + " reply has no known \"result\": " + quoted(reply));
}

std::optional<std::vector<std::string>> readPaths(const Value& reply, const char* method) {
    if (!wasSelected(reply, method)) return std::nullopt;
    auto paths = reply.lookup("paths");
    if (!paths || paths->type() != FL_VALUE_TYPE_LIST) {
        throw FormatException(std::string(method) + " reply \"paths\" missing or not a list");
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < paths->size(); ++i) {
        Value path = paths->at(i);
        if (path.type() != FL_VALUE_TYPE_STRING || path.asString().empty()) {
            throw FormatException(std::string(method) + " reply path " + std::to_string(i) + " is not a path");
        }
        out.emplace_back(path.asString());
    }
    // Nothing chosen is the same as closing the dialog.
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

FileSelector::FileSelector(FlBinaryMessenger* messenger) : channel_(kChannelName, messenger) {}

engine::Future<std::optional<std::vector<std::string>>> FileSelector::open(OpenOptions options) const {
    Value args = commonArguments(options.title, options.acceptLabel, options.initialDirectory);
    args.set(Value("multiple"), Value(options.multiple));
    if (!options.filters.empty()) args.set(Value("filters"), filterList(options.filters));
    Value reply = co_await channel_.invokeMethod("open", args);
    co_return readPaths(reply, "open");
}

engine::Future<std::optional<std::string>> FileSelector::save(SaveOptions options) const {
    Value args = commonArguments(options.title, options.acceptLabel, options.initialDirectory);
    if (!options.filters.empty()) args.set(Value("filters"), filterList(options.filters));
    setIfPresent(args, "suggestedName", options.suggestedName);
    Value reply = co_await channel_.invokeMethod("save", args);
    if (!wasSelected(reply, "save")) co_return std::nullopt;
    auto path = reply.lookup("path");
    if (!path || path->type() != FL_VALUE_TYPE_STRING || path->asString().empty()) {
        throw FormatException("save reply \"path\" missing or not a path");
    }
    co_return std::string(path->asString());
}

engine::Future<std::optional<std::vector<std::string>>> FileSelector::selectDirectory(DirectoryOptions options) const {
    Value args = commonArguments(options.title, options.acceptLabel, options.initialDirectory);
    args.set(Value("multiple"), Value(options.multiple));
    Value reply = co_await channel_.invokeMethod("selectDirectory", args);
    co_return readPaths(reply, "selectDirectory");
}

}  // namespace file_selector
