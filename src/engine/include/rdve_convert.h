/*
 * rdve_convert.h — in-process audio conversion of zvengine.
 *
 * zvConvertAudioToMp3_22050 does what the command line "ffmpeg -i <in> -vn -ar 22050 -y <out>"
 * does, with libavformat, libavcodec and libswresample in the calling process: the input's first
 * sound stream is decoded, resampled to 22050 Hz (mono stays mono, more than two channels are
 * mixed down to stereo), encoded by the format the output's extension names (MP3 for ".mp3") and
 * written over any existing output. Pictures and other streams are dropped.
 *
 * The paths are whole arguments (blanks and any other characters allowed), never parsed.
 * Returns 0 on success; non-zero on failure, and then no output file is left behind
 * (an existing file at `out` is left untouched when the input cannot be opened).
 * Blocks until the conversion ends; safe on any thread.
 */
#ifndef ZV_RDVE_CONVERT_H
#define ZV_RDVE_CONVERT_H

#ifdef __cplusplus
extern "C" {
#endif

int zvConvertAudioToMp3_22050(const char* in, const char* out);

#ifdef __cplusplus
}
#endif

#endif
