// The shell rebuilds both themes on every appearance change and restyles the
// screen: one theme plus its stylesheet should stay under 1 ms, loading the
// sheet into a CSS provider under 5 ms.
#include "bench/bench_goal.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_stylesheet.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

namespace {

void BM_ThemeAndStylesheet(benchmark::State& state) {
    quillory::bench::goalMs(state, 1);
    const auto style = static_cast<vondi::AppStyle>(state.range(0));
    for (auto _ : state) {
        const vondi::AppThemeData theme = vondi::AppTheme::getTheme(0xFF39BF97u, style, state.range(1) != 0, 1.25);
        std::string css = vondi::themeStylesheet(theme);
        benchmark::DoNotOptimize(css.data());
    }
}
BENCHMARK(BM_ThemeAndStylesheet)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"style", "dark"})
    ->Unit(benchmark::kMicrosecond);

void BM_LoadStylesheet(benchmark::State& state) {
    quillory::bench::goalMs(state, 5);
    const std::string css =
        vondi::themeStylesheet(vondi::AppTheme::getTheme(0xFF39BF97u, vondi::AppStyle::material, false, 1));
    GtkCssProvider* provider = gtk_css_provider_new();
    for (auto _ : state) {
        gtk_css_provider_load_from_data(provider, css.c_str(), static_cast<gssize>(css.size()), nullptr);
    }
    g_object_unref(provider);
    state.counters["bytes"] = static_cast<double>(css.size());
}
BENCHMARK(BM_LoadStylesheet)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    gtk_init_check(&argc, &argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
