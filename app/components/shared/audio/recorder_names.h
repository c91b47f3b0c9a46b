#pragma once

// The object names of the recorder, which the end-to-end programs find it by.

namespace tarvik {

inline constexpr const char *kAudioOpenName = "audioOpen";
inline constexpr const char *kRecorderRecordName = "recorderRecord";
inline constexpr const char *kRecorderStopName = "recorderStop";

} // namespace tarvik
