/*
 * Turns float samples into one multipart POST to the REST base, and the reply into trimmed text.
 * transcribe() builds the WAV, waits for the token, reads the user id, encodes the form and sends
 * it. What fails before the sending block reaches the caller as an exception; a bad status, a
 * transport error or an unreadable reply is logged and becomes an empty string, which the caller
 * can't tell from a recording without words.
 */
#include "vondi_common/speech/audio_transcription_api.h"

#include "vondi_common/api/http_client_io.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/speech/speech_audio.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <libsoup/soup.h>

#include <exception>
#include <utility>

namespace vondi {

namespace {

// The two belong together: the content type names the boundary that separates the parts in this
// very body.
struct EncodedForm {
    Bytes body;
    std::string contentType;
};

// Text fields in the given order, then the WAV file part.
EncodedForm encodeForm(const std::vector<std::pair<std::string, std::string>>& fields, const Bytes& wav) {
    SoupMultipart* multipart = soup_multipart_new(SOUP_FORM_MIME_TYPE_MULTIPART);
    for (const auto& [name, value] : fields) soup_multipart_append_form_string(multipart, name.c_str(), value.c_str());
    GBytes* file = g_bytes_new(wav.data(), wav.size());
    soup_multipart_append_form_file(multipart, "file", "segment.wav", "application/octet-stream", file);
    // g_bytes_new copied the WAV and the multipart holds its own reference, so ours can go before
    // the encoding.
    g_bytes_unref(file);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_REQUEST);
    GBytes* encoded = nullptr;
    soup_multipart_to_message(multipart, headers, &encoded);
    EncodedForm form;
    // The header string belongs to headers, so it is copied into the form before they are released
    // below.
    form.contentType = soup_message_headers_get_one(headers, "Content-Type");
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(encoded, &size));
    form.body.assign(data, data + size);
    g_bytes_unref(encoded);
    soup_message_headers_unref(headers);
    soup_multipart_free(multipart);
    return form;
}

}  // namespace

AudioTranscriptionApi::AudioTranscriptionApi(TokenSupplier token, UserIdSupplier userId)
    : token_(std::move(token)), userId_(std::move(userId)) {}

engine::Future<std::string> AudioTranscriptionApi::transcribe(std::vector<float> samples) {
    // Returns before the token and the user id are asked for, so an empty recording succeeds even
    // with nobody signed in.
    if (samples.empty()) co_return std::string();
    const Bytes wav = buildWavBytes(samples);
    const std::optional<std::string> token = co_await token_();
    // A missing supplier, no value and a blank id all end as an empty string here and throw on the
    // next line.
    const std::string userId = std::string(trimWhitespace(userId_ ? userId_().value_or("") : ""));
    if (userId.empty()) throw StateError("User UID is required for audio transcription usage attribution");

    EncodedForm form = encodeForm({{"model", "audio_transcription_scope"}, {"response_format", "verbose_json"}, {"language", "en"}},
                                  wav);
    HeaderList headers;
    // Without a token the request still goes out, just with no Authorization header.
    if (token) headers.emplace_back("Authorization", "Bearer " + *token);
    headers.emplace_back("X-Quillory-User-UID", userId);
    headers.emplace_back("X-Quillory-Task-Type", "AUDIO_TRANSCRIPTION");
    // The bearer token travels only to the REST base, and no redirect takes it elsewhere.
    http_io::Request request{"POST", Config::goRestUrl() + kPath, std::move(headers), std::move(form.body),
                             std::move(form.contentType), 0};
    http_io::Options options;
    options.timeout = engine::seconds(30);
    options.limit = http_io::Limit::headers;
    options.timeoutMessage = "the transcription reply did not arrive within 30 s";

    std::string failure;
    try {
        const http_io::Reply reply = co_await http_io::send(http_io::createPlatformClient(), std::move(request), options);
        const std::string body(reply.body.begin(), reply.body.end());
        if (reply.status != 200) {
            logError("[TranscriptionApi] Error " + std::to_string(reply.status) + ": " + body);
            co_return std::string();
        }
        const Json json = Json::parse(body);
        if (!json.is_object()) throw std::runtime_error("the transcription reply is not a JSON object");
        // A missing "text" reads as null and, like an explicit null, gives an empty result without
        // a log entry; a number there throws and is logged.
        const Json text = json.value("text", Json());
        if (!text.is_null() && !text.is_string()) throw std::runtime_error("the transcription text is not a text");
        co_return text.is_string() ? std::string(trimWhitespace(text.get<std::string>())) : std::string();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    logError("[TranscriptionApi] Request failed: " + failure);
    co_return std::string();
}

}  // namespace vondi
