#pragma once

// The object names of the syncing screen, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kSyncingPieceName = "syncingPiece";
inline constexpr const char *kSyncingPieceStatusName = "syncingPieceStatus";
inline constexpr const char *kProcessSyncingLeaveName = "processSyncingLeave";

} // namespace tarvik
