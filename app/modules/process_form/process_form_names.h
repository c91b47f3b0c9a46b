#pragma once

// The object names of the process form, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kFormBackKind = "formBack";
inline constexpr const char *kFilePageCloseName = "filePageClose";
inline constexpr const char *kFileViewerPdfName = "fileViewerPdf";
inline constexpr const char *kFilePlayerName = "filePlayer";

} // namespace tarvik
