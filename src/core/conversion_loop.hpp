#pragma once

// The one conversion loop, for convert and for a client that looks at what
// the loop reads (trelvo-check): the loop tells an observer each kernel
// batch with its lines and records, each sample the reader completes, each
// malformed line and the end. The observer is a template parameter: with
// none (NoObserver) every call below is empty and the compiled loop is the
// loop alone.
//
// An observer may ask the loop to go on after a malformed line: the loop
// then throws away the rest of that line (skipRestOfLine) and reads on, and
// the run is still the one that stopped there: its records, span and fault
// are those of that first stop, and no later record is committed to the
// output or taken into the span. So the account of a text that the observer
// keeps holds trelvo's run by construction.

#include "core/accepted_sample.hpp"
#include "core/attitude_record.hpp"
#include "core/conversion.hpp"
#include "core/kernels/line_kernel.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

// What the loop tells an observer, and the empty observer that a plain
// conversion takes.
//
// - lines(first, stop, records, count, line, ends): a kernel took the whole
//   lines [first, stop), count of them from text line `line` on, each giving
//   the record at records + i * kAttitudeRecordSize and its ends at ends[i]
//   (LineEnds, from first; both valid until the next call).
// - sample(sample, text, accepted): the reader completed a sample (text: the
//   input's SampleText, or nullptr); accepted: its record was written.
// - malformed(fault, text): the reader stopped at a number it cannot read;
//   true to go on after the rest of its line.
// - skipped(bytes): bytes of a malformed line's rest, thrown away.
// - ended(input, withinSample): the input ended (input.fault says whether a
//   read failed), within a sample's numbers when withinSample (text then
//   holds them), or while a malformed line's rest was thrown away.
struct NoObserver {
    void lines(const char*, const char*, const unsigned char*, std::size_t, std::uint64_t, const LineEnds*) {}
    void sample(const NavSample&, const SampleText*, bool) {}
    bool malformed(const ReadFault&, const SampleText*) { return false; }
    void skipped(std::string_view) {}
    void ended(const NavInput&, bool) {}
};

// The most lines of one kernel batch that the loop tells an observer.
inline constexpr std::size_t kToldLines = 2048;

template <typename Observer>
ConversionResult convertObserved(NavInput& input, OutputBuffer& output, std::int32_t day, TimeSpan& span,
                                 const LineKernel* kernel, Observer& observer) {
    // Only an observer can ask to go on after a stop: without one, none of
    // what follows a stop is compiled.
    constexpr bool kMayGoOn = !std::is_same_v<Observer, NoObserver>;
    // Only an observer is told each kernel line's ends: a conversion alone
    // runs the kernel that finds none.
    constexpr bool kTold = kMayGoOn;
    std::unique_ptr<LineEnds[]> lineEnds;
    if constexpr (kTold) {
        lineEnds = std::make_unique_for_overwrite<LineEnds[]>(kToldLines);
    }
    NavSample sample;
    ConversionResult result;
    // After a stop that the observer reads on from: the run's account is
    // kept, and what follows is read for the observer alone.
    bool stopped = false;
    TimeSpan afterStop;
    output.setBlank(blankRecord(day)); // the kernel writes its records over blanks
    for (;;) {
        TimeSpan& runSpan = kMayGoOn && stopped ? afterStop : span;
        // The kernel: as many of the whole lines in the reader's buffer as
        // are of the common form, straight into the output.
        if (const std::string_view lines = unreadWholeLines(input); kernel != nullptr && !lines.empty()) {
            unsigned char* const out = output.room(kAttitudeRecordSize);
            if (output.error() != 0) {
                break;
            }
            std::size_t room = output.blankRoom() / kAttitudeRecordSize;
            KernelStop stop{};
            if constexpr (kTold) {
                room = std::min(room, kToldLines);
                stop = convertCommonLinesTold(*kernel, lines.data(), lines.data() + lines.size(), out, room,
                                              day, runSpan, lineEnds.get());
            } else {
                stop = convertCommonLines(*kernel, lines.data(), lines.data() + lines.size(), out, room, day,
                                          runSpan, RecordForm::overBlank);
            }
            observer.lines(lines.data(), stop.stop, out, stop.records, input.line, lineEnds.get());
            if (!(kMayGoOn && stopped)) {
                output.commit(stop.records * kAttitudeRecordSize);
                result.records += stop.records;
            }
            consumeWholeLines(input, static_cast<std::size_t>(stop.stop - lines.data()), stop.records);
            if (stop.records == room) {
                continue; // the room is used up; more lines may follow
            }
        }
        // The reader: one sample, which may begin a line that the kernel
        // left, cross a refill of the buffer or end the input.
        const ReadOutcome outcome = readNavSample(input, sample);
        if (outcome == ReadOutcome::Complete) {
            unsigned char* const out = output.room(kAttitudeRecordSize);
            if (output.error() != 0) {
                break;
            }
            const bool accepted = acceptSample(sample, day, runSpan, out);
            observer.sample(sample, input.text, accepted);
            if (accepted && !(kMayGoOn && stopped)) {
                output.commit(kAttitudeRecordSize);
                ++result.records;
            }
            continue;
        }
        if (output.flush() != 0) {
            break;
        }
        if (!(kMayGoOn && stopped)) {
            result.inputFault = input.fault;
            if (outcome == ReadOutcome::Malformed) {
                result.outcome = ConversionOutcome::Malformed;
            } else if (input.fault.kind == ReadFault::Kind::ReadFailed) {
                result.outcome = ConversionOutcome::ReadFailed;
            }
        }
        if (kMayGoOn && outcome == ReadOutcome::Malformed && observer.malformed(input.fault, input.text)) {
            stopped = true;
            // A later failed read must show, and so must one met while the
            // failed number's text was read on.
            input.fault = input.buffer.readFailure;
            const auto skipped = [](void* context, std::string_view bytes) {
                static_cast<Observer*>(context)->skipped(bytes);
            };
            if (skipRestOfLine(input, skipped, &observer)) {
                continue;
            }
            observer.ended(input, false);
            return result;
        }
        if (outcome == ReadOutcome::EndOfInput) {
            observer.ended(input, true);
        }
        return result;
    }
    result.outcome = ConversionOutcome::WriteFailed;
    result.writeError = output.error();
    return result;
}
