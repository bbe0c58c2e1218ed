% READ_RECORDS  Read a file of trelvo's attitude records (Octave).
%
% As a program it prints the records as CSV, with the mended time in
% seconds as trelvo-dump --csv shows it (its mended_time column):
%
%   octave --no-gui read_records.m flight.bin > flight.csv
%
% From your own code, after source('read_records.m'):
%
%   records = read_records('flight.bin');
%   records.slot1   % column 2 of the navigation text, one value per record
%   records.time    % seconds: day x 86 400 + seconds + microseconds / 10^6, mended
%
% One record is 172 bytes: day, seconds and microseconds (int32), then
% slots 1 to 20 (double), every field big-endian, packed, with no header in
% the file. Slots 1, 2, 5, 9 and 10 hold the navigation text's columns 2, 3,
% 7, 5 and 6; the other fifteen hold zero.

1; % a script, so that Octave runs it; the functions below are defined first

function records = read_records(path)
  record_size = 172;
  fid = fopen(path, 'r', 'ieee-be');
  if fid < 0
    error('read_records: %s cannot be opened', path);
  end
  fseek(fid, 0, 'eof');
  bytes = ftell(fid);
  if mod(bytes, record_size) ~= 0
    warning('read_records: %s ends in a partial record, left out', path);
  end
  n = floor(bytes / record_size);
  % Each field is read from every record: its first one at its offset,
  % then one each record_size bytes.
  field = @(offset, type, width) read_field(fid, n, offset, type, record_size - width);
  records.day = field(0, 'int32=>double', 4);
  records.seconds = field(4, 'int32=>double', 4);
  records.microseconds = field(8, 'int32=>double', 4);
  for slot = 1:20
    records.(sprintf('slot%d', slot)) = field(12 + 8 * (slot - 1), 'double', 8);
  end
  fclose(fid);
  records.line_time = line_microseconds(records.day, records.seconds, records.microseconds);
  records.first_day = 0;
  if n > 0
    records.first_day = records.day(1);
  end
  records.time = records.first_day * 86400 + records.line_time / 1e6;
end

function values = read_field(fid, n, offset, type, skip)
  fseek(fid, offset, 'bof');
  values = fread(fid, n, type, skip);
end

% Each record's time in microseconds from the start of the first record's
% day (a double, exact): trelvo-dump's time line. A record's time is day x
% 86 400 s + seconds + microseconds. The seconds and microseconds fields are
% each rounded from the time on their own, so a record whose time lies just
% below a whole second reads (k - 1 s, 0 us): almost a second early. Such a
% record (microseconds 0) is taken for one second later:
% - after a record, where one second more keeps it after the record before
%   it and not after the next one (if any), and its step is more than half a
%   second shorter than the recent interval (the middle one of the last
%   three steps forward, of two the shorter); before any step forward, the
%   step must be backwards, or none with a record after it;
% - the first record, where one second more keeps it not after the second,
%   the step from the second to the third is shorter than half a second, and
%   the step to the second is more than half a second longer than it.
% These are trelvo-dump --summary's rounding steps. Then a step back of 23 to
% 24 hours is a midnight crossing: every later time is continued past 24:00
% (86 400 s more for each crossing before it).
function t = line_microseconds(days, seconds, microseconds)
  second = 1e6;
  day = 86400 * second;
  n = numel(seconds);
  if n == 0
    t = zeros(0, 1);
    return;
  end
  days = min(max(days - days(1), -100000), 100000);
  read = days * day + seconds * second + microseconds;
  t = read;
  early = microseconds == 0 & seconds >= 0;
  if n >= 3 && early(1) && read(1) + second <= read(2) && read(3) > read(2) && ...
     read(3) - read(2) < second / 2 && read(2) - read(1) > read(3) - read(2) + second / 2
    t(1) = read(1) + second;
  end
  for i = reshape(find(early), 1, [])
    if i == 1
      continue;
    end
    mended = read(i) + second;
    has_next = i < n;
    if mended <= t(i - 1) || (has_next && mended > read(i + 1))
      continue;
    end
    recent = [];  % the last three steps forward, mended
    j = i - 1;
    while j > 1 && numel(recent) < 3
      if t(j) > t(j - 1)
        recent(end + 1) = t(j) - t(j - 1);
      end
      j = j - 1;
    end
    step = read(i) - t(i - 1);
    if isempty(recent)
      mend = step < 0 || (step == 0 && has_next);
    else
      recent = sort(recent);
      mend = step < recent(floor((numel(recent) + 1) / 2)) - second / 2;
    end
    if mend
      t(i) = mended;
    end
  end
  steps = diff(t);
  crossed = [0; steps >= -day & steps <= -23 * 3600 * second];
  t = t + day * cumsum(crossed);
end

% A time of the line as trelvo-dump writes it: seconds, six decimals.
function text = seconds_text(first_day, t)
  whole = floor(t / 1e6);
  fraction = t - whole * 1e6;
  whole = whole + first_day * 86400;
  if whole < 0 && fraction ~= 0
    text = sprintf('-%.0f.%06.0f', -(whole + 1), 1e6 - fraction);
  else
    text = sprintf('%.0f.%06.0f', whole, fraction);
  end
end

% Run as a program (octave --no-gui read_records.m FILE): the records of FILE as
% CSV. Sourced, with no FILE after this script's name, it only defines the
% functions.
% Octave gives a script run as a program its own name as the program's and
% the words after it as argv().
program = program_invocation_name();
args = argv();
if numel(program) >= 14 && strcmp(program(end - 13:end), 'read_records.m') && ~isempty(args)
  records = read_records(args{1});
  printf('record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10\n');
  for i = 1:numel(records.day)
    printf('%d,%d,%d,%d,%s,%.17g,%.17g,%.17g,%.17g,%.17g\n', i - 1, records.day(i), records.seconds(i), ...
           records.microseconds(i), seconds_text(records.first_day, records.line_time(i)), records.slot1(i), ...
           records.slot2(i), records.slot5(i), records.slot9(i), records.slot10(i));
  end
end
