#include "app/screens/assessments/tender/widgets/guided_pipeline_card.h"

#include "app/screens/assessments/tender/widgets/guided_pane.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

using vondi::ProcessingStatus;

constexpr char32_t kFileGlyph = 57536;
constexpr char32_t kReadyGlyph = 57468;
constexpr char32_t kFailedGlyph = 57463;
constexpr char32_t kQueuedGlyph = 57479;
constexpr char32_t kInstructGlyph = 57623;

enum class FileTone { ready, failed, queued, indexing };

FileTone toneOf(const vondi::AssessmentFile& file) {
    if (!file.status) return FileTone::queued;
    switch (*file.status) {
        case ProcessingStatus::succeeded: return FileTone::ready;
        case ProcessingStatus::errored: return FileTone::failed;
        case ProcessingStatus::queued:
        case ProcessingStatus::notStarted: return FileTone::queued;
        default: return FileTone::indexing;
    }
}

std::string nameOf(const vondi::AssessmentFile& file) {
    return file.name && !file.name->empty() ? *file.name : "Untitled file";
}

}  // namespace

std::string GuidedPipelineCard::statusChipText(const vondi::AssessmentFile& file) {
    switch (toneOf(file)) {
        case FileTone::ready: return "Ready";
        case FileTone::failed: return "Failed";
        case FileTone::queued: return "Queued";
        case FileTone::indexing: break;
    }
    return "Indexing";
}

GuidedPipelineCard::Texts GuidedPipelineCard::textsFor(const GuidedPipelineCardOptions& o) {
    using St = AssessmentLifecycleStage;
    const St textStage = o.tracksIndexing ? o.stage : St::addInputs;
    const int inputCount = o.inspectionCount + int(o.files.size());
    const int fileCount = int(o.files.size());
    const int indexed = int(std::count_if(o.files.begin(), o.files.end(), [](const auto& file) {
        return file && file->status && *file->status == ProcessingStatus::succeeded;
    }));
    const bool startsRuns = o.onRunAssessment || o.onGenerateSummary;
    Texts texts;
    switch (textStage) {
        case St::addInputs:
            texts.eyebrow = "INPUTS RECEIVED";
            texts.title = std::to_string(inputCount) + (inputCount == 1 ? " input has" : " inputs have") + " arrived";
            texts.subtitle = "Uploads have landed. You can keep adding files or start an assessment now.";
            break;
        case St::indexing:
            texts.eyebrow = "SOURCE PROCESSING";
            texts.title = std::to_string(indexed) + " of " + std::to_string(fileCount) +
                          (fileCount == 1 ? " input is" : " inputs are") + " indexed";
            texts.subtitle =
                "Indexing is continuing in the background. You can start any action now; retry failed files here or "
                "manage them in the Files tab.";
            break;
        default:
            texts.eyebrow = "INDEXING COMPLETE · NO RUN QUEUED";
            texts.title = "Inputs are ready; no assessment has run";
            texts.subtitle =
                "Run the full assessment or generate the summary now. Both start in the chat panel and take a few "
                "minutes.";
    }
    if (!startsRuns) texts.subtitle = "Tell the agent what you need and it works through your inputs in the chat panel.";
    const char* allInChat = "All of these run in the chat panel; the full assessment and the summary take a few minutes.";
    if (!startsRuns)
        texts.startNote = "This runs in the chat panel, where you can keep talking to the agent as it works.";
    else if (!o.tracksIndexing)
        texts.startNote = allInChat;
    else if (o.onWaitForIndexingChanged)
        texts.startNote = o.waitForIndexing
                              ? "These actions are queued and start in the chat panel once every file has finished "
                                "indexing. Retry failed files or they will hold the run."
                              : "These actions are sent to the chat panel immediately and do not wait for indexing. "
                                "Retry failed files if the assessment needs them.";
    else if (o.stage == St::addInputs || o.stage == St::indexing)
        texts.startNote =
            "Without an explicit Message Trigger, these actions are sent to chat immediately and do not wait for "
            "indexing. Retry failed files if the assessment needs them.";
    else
        texts.startNote = allInChat;
    return texts;
}

GuidedPipelineCard::GuidedPipelineCard(GuidedPipelineCardOptions options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("guided_pipeline_card");
    const Texts texts = textsFor(options);
    std::vector<vondi::DocBox*> surfaces;
    std::vector<std::function<void(const vondi::AppThemeData&)>> restyles;

    auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    rows->set_name("guided_file_rows");
    rows->set_valign(Gtk::ALIGN_START);
    const int shown = std::min<int>(kShownRows, int(options.files.size()));
    for (int i = 0; i < shown; ++i) {
        const auto file = options.files[i];
        if (!file) continue;
        auto* row = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 12));
        row->set_name("guided_file_row");
        surfaces.push_back(row);
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        inner->set_margin_start(12);
        inner->set_margin_end(12);
        inner->set_margin_top(10);
        inner->set_margin_bottom(10);
        auto* iconSlot = Gtk::manage(new Gtk::Box());
        iconSlot->set_valign(Gtk::ALIGN_CENTER);
        inner->pack_start(*iconSlot, false, false);
        auto* name = Gtk::manage(new Gtk::Label(nameOf(*file)));
        name->set_name("guided_file_name");
        name->set_xalign(0);
        name->set_ellipsize(Pango::ELLIPSIZE_END);
        inner->pack_start(*name, true, true);
        const FileTone tone = toneOf(*file);
        Gtk::Label* chipLabel = nullptr;
        vondi::DocBox* chip = nullptr;
        if (options.tracksIndexing) {
            chip = Gtk::manage(new vondi::DocBox());
            chip->set_valign(Gtk::ALIGN_CENTER);
            chipLabel = Gtk::manage(new Gtk::Label(statusChipText(*file)));
            chipLabel->set_name("guided_file_status");
            chipLabel->set_margin_start(10);
            chipLabel->set_margin_end(10);
            chipLabel->set_margin_top(4);
            chipLabel->set_margin_bottom(4);
            chip->pack_start(*chipLabel, false, false);
            inner->pack_start(*chip, false, false);
            if (tone == FileTone::failed && options.onRetryIndex) {
                auto* retry = Gtk::manage(new Gtk::Button("Retry"));
                retry->set_name("guided_file_retry");
                retry->set_relief(Gtk::RELIEF_NONE);
                retry->set_valign(Gtk::ALIGN_CENTER);
                auto onRetry = options.onRetryIndex;
                retry->signal_clicked().connect([onRetry, file] { onRetry(file); });
                inner->pack_start(*retry, false, false);
            }
            if (tone == FileTone::indexing) {
                auto* spinner = Gtk::manage(new Gtk::Spinner());
                spinner->set_size_request(14, 14);
                spinner->start();
                iconSlot->pack_start(*spinner, false, false);
            }
        }
        row->pack_start(*inner, true, true);
        rows->pack_start(*row, false, false);
        const bool tracks = options.tracksIndexing;
        restyles.push_back([=](const vondi::AppThemeData& theme) {
            const auto& scheme = theme.colorScheme;
            const auto semantic = vondi::semanticColors(theme);
            const vondi::Argb toneInk = tone == FileTone::ready    ? semantic.success
                                        : tone == FileTone::failed ? scheme.error
                                        : tone == FileTone::queued ? semantic.warning
                                                                   : scheme.primary;
            vondi::setLabelTextStyle(*name, theme.textTheme.bodyMedium, scheme.onSurface);
            if (!tracks || tone != FileTone::indexing) {
                for (auto* old : iconSlot->get_children()) {
                    iconSlot->remove(*old);
                    delete old;
                }
                const char32_t glyph = !tracks                   ? kFileGlyph
                                       : tone == FileTone::ready  ? kReadyGlyph
                                       : tone == FileTone::failed ? kFailedGlyph
                                                                  : kQueuedGlyph;
                iconSlot->pack_start(*vondi::docIcon(glyph, 16, tracks ? toneInk : scheme.onSurfaceVariant), false,
                                     false);
                iconSlot->show_all();
            }
            if (chip) {
                chip->setLook({.fill = vondi::withOpacity(toneInk, 0.1),
                               .border = vondi::withOpacity(toneInk, 0.3),
                               .borderWidth = 1,
                               .radius = vondi::AppShape::sm});
                vondi::setLabelTextStyle(*chipLabel, theme.textTheme.labelSmall.withWeight(600), toneInk);
            }
        });
    }
    if (int(options.files.size()) > kShownRows) {
        auto* more =
            Gtk::manage(new Gtk::Label("+" + std::to_string(options.files.size() - kShownRows) + " more in the Files tab"));
        more->set_name("guided_more_files");
        more->set_xalign(0);
        rows->pack_start(*more, false, false);
        restyles.push_back([more](const vondi::AppThemeData& theme) {
            vondi::setLabelTextStyle(*more, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
        });
    }
    if (options.siteVisitSection) rows->pack_start(*options.siteVisitSection, false, false);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    actions->set_name("guided_start_actions");
    actions->set_valign(Gtk::ALIGN_START);
    auto* heading = Gtk::manage(new Gtk::Label("Choose what to do"));
    heading->set_xalign(0);
    heading->set_margin_bottom(4);
    actions->pack_start(*heading, false, false);
    if (options.tracksIndexing && options.onWaitForIndexingChanged) {
        auto* surface = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL));
        surface->set_name("guided_wait_for_indexing_row");
        surfaces.push_back(surface);
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        inner->set_margin_start(12);
        inner->set_margin_end(8);
        inner->set_margin_top(8);
        inner->set_margin_bottom(8);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* label = Gtk::manage(new Gtk::Label("Wait until every file is ready"));
        label->set_xalign(0);
        auto* caption = Gtk::manage(new Gtk::Label(options.waitForIndexing
                                                       ? "Queued until every file is ready (up to 10 min per file)"
                                                       : "Runs now on what is already indexed"));
        caption->set_name("guided_wait_for_indexing_caption");
        caption->set_xalign(0);
        caption->set_line_wrap(true);
        column->pack_start(*label, false, false);
        column->pack_start(*caption, false, false);
        inner->pack_start(*column, true, true);
        auto* toggle = Gtk::manage(new Gtk::Switch());
        toggle->set_name("guided_wait_for_indexing");
        toggle->set_valign(Gtk::ALIGN_CENTER);
        toggle->set_active(options.waitForIndexing);
        auto onChanged = options.onWaitForIndexingChanged;
        toggle->property_active().signal_changed().connect([toggle, onChanged] { onChanged(toggle->get_active()); });
        inner->pack_start(*toggle, false, false);
        surface->pack_start(*inner, true, true);
        actions->pack_start(*surface, false, false);
        restyles.push_back([label, caption](const vondi::AppThemeData& theme) {
            vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium.withWeight(600), theme.colorScheme.onSurface);
            vondi::setLabelTextStyle(*caption, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        });
    }
    auto addButton = [actions](const char* name, const std::string& text, const std::function<void()>& onPress,
                               const char* styleClass) {
        auto* button = Gtk::manage(new Gtk::Button(text));
        button->set_name(name);
        button->get_style_context()->add_class(styleClass);
        button->signal_clicked().connect([onPress] { onPress(); });
        actions->pack_start(*button, false, false);
    };
    if (options.onRunAssessment) addButton("guided_run_assessment", "Run full assessment", options.onRunAssessment, "suggested-action");
    if (options.onGenerateSummary) addButton("guided_generate_summary", "Generate summary", options.onGenerateSummary, "outlined");
    if (options.onInstructAgent) {
        addButton("guided_instruct_agent", "Tell the agent what to do", options.onInstructAgent, "tonal");
        auto* instruct = static_cast<Gtk::Button*>(actions->get_children().back());
        instruct->set_image(*vondi::docIcon(kInstructGlyph, 16));
        instruct->set_always_show_image(true);
    }
    auto* note = Gtk::manage(new Gtk::Label(texts.startNote));
    note->set_name("guided_start_note");
    note->set_xalign(0);
    note->set_line_wrap(true);
    actions->pack_start(*note, false, false);
    restyles.push_back([heading, note](const vondi::AppThemeData& theme) {
        vondi::setLabelTextStyle(*heading, theme.textTheme.titleMedium.withWeight(600), theme.colorScheme.onSurface);
        vondi::setLabelTextStyle(*note, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    });

    auto* body = Gtk::manage(new GuidedSplitBody(*rows, *actions));
    body->set_name("guided_pipeline_body");
    pack_start(*Gtk::manage(new GuidedCardShell({texts.eyebrow, texts.title, texts.subtitle, nullptr, body})), true,
               true);
    follows_.push_back(std::make_unique<vondi::DocThemeFollow>(
        *this, [surfaces, restyles](const vondi::AppThemeData& theme) {
            for (auto* surface : surfaces)
                surface->setLook({.fill = vondi::withOpacity(theme.colorScheme.surfaceContainerHighest, 0.3),
                                  .radius = vondi::AppShape::sm});
            for (const auto& restyle : restyles) restyle(theme);
        }));
    show_all();
}

GuidedPipelineCard::~GuidedPipelineCard() = default;

}  // namespace quillory
