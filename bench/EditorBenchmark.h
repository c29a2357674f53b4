#pragma once

#include <benchmark/benchmark.h>

/** Registers the editor's benchmarks: "editor/full_paint", "editor/idle_tick",
    "editor/moving_meter_tick" and "editor/open_maps_389413". */
void registerEditorBenchmarks();
