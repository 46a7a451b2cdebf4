// Prose and formulas: 5 KB of markdown with 20 inline formulas and 10
// references parsed, built and laid out at a reading width; and one formula
// typeset. Run under xvfb-run -a.
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_references.h"
#include "vondi_common/widgets/document/math/tex.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <memory>
#include <string>

using namespace vondi;

namespace {

std::string prose() {
    std::string text;
    int formulas = 0, references = 0;
    for (int paragraph = 0; text.size() < 5000; ++paragraph) {
        text += "The wall area of room " + std::to_string(paragraph) + " follows from the plan";
        if (references < 10) {
            text += " of 0xab" + std::to_string(10 + references++) + "cd";
        }
        text += ", where **width** and *height* are measured on site and `rounded` up";
        for (int i = 0; i < 2 && formulas < 20; ++i, ++formulas) {
            text += ", giving $A_" + std::to_string(formulas) + " = \\frac{w \\times h}{" + std::to_string(i + 2) + "}$";
        }
        text += ". Boards come in sheets of 2.88 m² and the waste allowance is ten percent of the net area.\n\n";
        if (paragraph % 4 == 3) text += "- first item\n- second item with a [link](https://example.com)\n\n";
    }
    return text;
}

void BM_ProseParsesAndLaysOut(benchmark::State& state) {
    const std::string text = prose();
    auto resolve = std::make_shared<const DocResolve>([](const std::string& id) -> std::optional<DocReference> {
        return DocReference{"Room " + id.substr(2, 4), [] {}};
    });
    Gtk::Window window;
    Gtk::Box root(Gtk::ORIENTATION_VERTICAL);
    provideDocReferences(root, resolve);
    window.add(root);
    for (auto _ : state) {
        auto* view = Gtk::manage(new DocProse(text));
        root.pack_start(*view, Gtk::PACK_SHRINK);
        if (state.range(0) == 1) {
            int minimum = 0, natural = 0;
            view->get_preferred_height_for_width(640, minimum, natural);
            benchmark::DoNotOptimize(natural);
        }
        root.remove(*view);
        delete view;
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
// Argument 0: parse and build the widgets; 1: and lay them out at 640 px.
BENCHMARK(BM_ProseParsesAndLaysOut)->ArgName("layout")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The display-free stage alone: pre-pass, cmark-gfm and the blocks' markup.
void BM_ProseBlocks(benchmark::State& state) {
    const std::string text = prose();
    MarkdownSyntax syntax;
    syntax.math = true;
    syntax.softBreaks = true;
    for (auto _ : state) {
        auto document = parseMarkdown(text, syntax, {});
        benchmark::DoNotOptimize(document.blocks.size());
    }
}
BENCHMARK(BM_ProseBlocks)->Unit(benchmark::kMillisecond);

// 20 KB of input built to make a scanner go quadratic: lone dollars, unclosed
// parentheses, backtick runs of every length, factor asterisks, brackets.
void BM_HostileProseBlocks(benchmark::State& state) {
    static const char* const units[] = {"$a ", "\\(", "` `` ``` ", "2*", "[", "*a ", "$$ "};
    const char* unit = units[state.range(0)];
    std::string text;
    while (text.size() < 20000) text += unit;
    MarkdownSyntax syntax;
    syntax.math = true;
    for (auto _ : state) {
        auto document = parseMarkdown(text, syntax, {});
        benchmark::DoNotOptimize(document.blocks.size());
    }
}
BENCHMARK(BM_HostileProseBlocks)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_TypesetFraction(benchmark::State& state) {
    for (auto _ : state) {
        auto formula = math::TexFormula::typeset("\\frac{a+b}{\\sqrt{c^2+d^2}}", 14, false);
        benchmark::DoNotOptimize(formula->width());
    }
}
BENCHMARK(BM_TypesetFraction)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
