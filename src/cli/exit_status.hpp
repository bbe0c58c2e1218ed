#pragma once

// The exit statuses of every command: batch scripts branch on them, so each
// means the same in trelvo, trelvo-check and trelvo-dump.

inline constexpr int kStatusSuccess = 0;  // trelvo: the run completed; the others: every file is sound
inline constexpr int kStatusUsage = 1;    // the command line was wrong; nothing was read or written
inline constexpr int kStatusFailure = 2;  // a run failed or a file has problems; the messages say which
inline constexpr int kStatusFindings = 3; // every file was read, and something in one needs a look
// trelvo: a signal (SIGINT, SIGTERM, SIGHUP) ended the run, with 128 + its
// number, as a shell reports a process that the signal ended.
inline constexpr int kStatusSignalBase = 128;
