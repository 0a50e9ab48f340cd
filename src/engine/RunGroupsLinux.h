#pragma once

#include <QString>

#include <sys/types.h>

// A record of each running child's process group, one small file per group
// in a private folder, so that the next start can end what a killed
// application left running. A child dies with the application (its death
// signal), but the programs it started (ffmpeg under yt-dlp) do not: their
// group outlives it. Linux only (/proc).
namespace RunGroups {

// Records go into `folder` (made 0700) from now on; until this is called
// nothing is recorded. Call once at start, before any child starts.
void recordIn(const QString &folder);

// The group `leader` made for itself is recorded while it runs, and forgotten
// once the leader is reaped.
void record(pid_t leader);
void forget(pid_t leader);

// Ends (SIGKILL) every process of every group recorded in `folder` that still
// exists, when it is really the recorded one: the same boot, the caller's own
// user, and no process in it older than the recorded leader (its start time
// taken from /proc), so a reused id is never hit. The records go.
void endRecorded(const QString &folder);

} // namespace RunGroups
