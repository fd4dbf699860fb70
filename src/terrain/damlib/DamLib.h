// The terrain dataset library's interface.
#pragma once

// Hands a loaded tile back: its mesh and memory are freed. Returns 1 when
// released or not loaded (or the index is bad), 0 when the tile is kept
// because one of its stages is busy. The 3D renderer calls it when a tile
// leaves its cache and ignores the result.
int ReleaseTile(int index);
