#pragma once
// The library's native entry point for the Android host.
//
// The engine's Android glue calls glyphmazeAppInit(env) once, with the JNI environment, when the library
// has been loaded and before it asks for the application object. The call writes a debug line under the
// tag "main" (the Android log on Android, the engine's log elsewhere), creates a new GameApplication and
// keeps it in a process-wide owning holder; an application held before is destroyed first. The engine then
// runs the held application's launch hook. A desktop host needs none of this: it constructs its own
// GameApplication.

struct JNIEnv_;
typedef JNIEnv_ JNIEnv;  // the same declaration as <jni.h> makes for C++

class GameApplication;

extern "C" void glyphmazeAppInit(JNIEnv* env);

/// The application created by glyphmazeAppInit, or null.
GameApplication* heldGameApplication();

/// Destroys the held application (process end, tests).
void releaseHeldGameApplication();
