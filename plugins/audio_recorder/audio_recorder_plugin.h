#pragma once

// Audio recorder plug-in: microphone PCM from the PulseAudio server (or
// PipeWire's PulseAudio service), as a plain record stream: no gain control,
// echo cancellation or noise suppression.
//
// Method channel "com.quillory/audio_recorder" (standard method codec):
//
//   "start" {sampleRate: int (16000), channels: int (1), device: string
//            (a source name; none: the default source), connectTimeoutMs:
//            int (5000)}
//       -> null once the stream records. PCM then flows on the event channel.
//       Errors: "invalid_arguments", "already_recording", "no_server" (no sound
//       server to connect to), "timeout" (the server did not answer within
//       connectTimeoutMs), "no_source" (the device does not exist or the
//       stream cannot record).
//   "pause"  -> null once the stream is held; no chunk follows the reply.
//   "resume" -> null once it records again.
//       Both: "not_recording" when nothing records.
//   "stop"   -> null after the last chunk has been sent; also when nothing
//       records.
//   "isRecording" -> bool: started and not stopped (paused counts).
//   "isPaused" -> bool.
//   "hasPermission" -> true: the desktop has no microphone permission to ask
//       for; a missing server or source shows at "start".
//
// Event channel "com.quillory/audio_recorder/events": each event is a byte
// list of signed 16-bit little-endian samples at the requested rate,
// channels interleaved, about 40 ms each. A failure while recording (the
// server goes away, the source is removed) arrives as an error event with
// code "stream_failed", and the recording is over.

#include "engine/embedding/fl_embedding.h"

G_BEGIN_DECLS

__attribute__((visibility("default"))) void audio_recorder_plugin_register_with_registrar(FlPluginRegistrar* registrar);

G_END_DECLS
