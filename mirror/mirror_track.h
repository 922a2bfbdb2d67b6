// The transform: note numbers through the note map, pitch bends mirrored, in
// place in the store, with no byte inserted or removed.
#pragma once

// Rewrites the notes and pitch bends of one track of the slot's song.
void mirrorTrack(int slot, int track);

// Rewrites track 0 of the current song.
void mirrorFirstTrack();

// Rewrites every track of the current song.
void mirrorAllTracks();

// The pitch-bend mirror on a 14-bit value: b becomes 16,384 - b, with 0 going
// to 16,383 and the centre 8,192 staying.
int mirrorBendValue(int value);
