// The context the tests run on: one for the whole test program, made once
// (it is far too large for a stack), and the names the tests reach its parts
// by. Each test starts the parts it uses, as a job would.
#pragma once

#include "job/job.h"

FlipContext &testContext();

[[maybe_unused]] static FlipContext &flip = testContext();
[[maybe_unused]] static SongStore &store = flip.store;
[[maybe_unused]] static LoadDetail &loadDetail = flip.loadDetail;
[[maybe_unused]] static SaveFailure &saveFailure = flip.saveFailure;
[[maybe_unused]] static MapContext &maps = flip.maps;
[[maybe_unused]] static MirrorRun &mirrorRun = flip.mirror;
[[maybe_unused]] static SongNotes &songList = flip.notes;
