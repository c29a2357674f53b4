#pragma once

#include <benchmark/benchmark.h>

/** Registers the editor's benchmarks: "editor/full_paint" and "editor/moving_meter_tick". */
void registerEditorBenchmarks();
