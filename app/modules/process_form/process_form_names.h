/*
 * Keeps the form's names and kinds as compile-time constants, inline so that the files including
 * them share one definition.
 */
#pragma once

// The object names of the process form, which the end-to-end programs find it by.

namespace tarvik {

// The form's style sheet spells this value out in its selector, so both must change together or
// the badge loses its round look.
inline constexpr const char *kFormBadgeKind = "formBadge";
inline constexpr const char *kTableGridName = "tableGrid";
inline constexpr const char *kTableAddName = "tableAdd";
inline constexpr const char *kTableCardsName = "tableCards";
inline constexpr const char *kTableCardsAddName = "tableCardsAdd";
inline constexpr const char *kTableCardKind = "tableCard";
inline constexpr const char *kTableEditKind = "tableEdit";
inline constexpr const char *kTableEditSaveName = "tableEditSave";
inline constexpr const char *kFileRowName = "fileRow";
inline constexpr const char *kFileNameName = "fileName";
inline constexpr const char *kFileDeleteName = "fileDelete";
inline constexpr const char *kStepPdfRowName = "stepPdfRow";
// Also written out in the style sheet, where it gives the button its minimum touch size.
inline constexpr const char *kFormBackKind = "formBack";
inline constexpr const char *kFilePageCloseName = "filePageClose";
inline constexpr const char *kFileViewerPdfName = "fileViewerPdf";
inline constexpr const char *kFilePlayerName = "filePlayer";

} // namespace tarvik
