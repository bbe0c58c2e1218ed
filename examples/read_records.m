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
  % The whole file at once, a column of bytes per record; the three times
  % from its first 12 rows and the twenty slots from the rest.
  fseek(fid, 0, 'bof');
  raw = reshape(fread(fid, [record_size, n], '*uint8'), record_size, n);
  fclose(fid);
  times = fields(raw, 0, 4, 3, 'int32');
  slots = fields(raw, 12, 8, 20, 'double');
  records.day = times(1, :)';
  records.seconds = times(2, :)';
  records.microseconds = times(3, :)';
  for slot = 1:20
    records.(sprintf('slot%d', slot)) = slots(slot, :)';
  end
  records.line_time = line_microseconds(records.day, records.seconds, records.microseconds);
  records.first_day = 0;
  if n > 0
    records.first_day = records.day(1);
  end
  records.time = records.first_day * 86400 + records.line_time / 1e6;
end

% The count fields of one type and width from offset on in each record's
% column of bytes, as doubles: a row for each field, a column for each
% record. The rows of each field's bytes are taken in the machine's order
% (reversed where that is not big-endian) by the one indexing that takes
% them out.
function values = fields(raw, offset, width, count, type)
  rows = offset + (1:width)' + width * (0:count - 1); % a column for each field
  [~, ~, endian] = computer();
  if endian == 'L'
    rows = flipud(rows);
  end
  values = reshape(double(typecast(reshape(raw(rows(:), :), [], 1), type)), count, []);
end

% A record's seconds and microseconds for times t in hours (2^-14 to 2^26),
% exactly as trelvo forms them, in doubles that hold whole numbers: the
% seconds are the exact product t x 3600, truncated; the microseconds the
% product t x 3 600 000 000 rounded to a 64-bit significand, then to a
% double, its whole part's remainder by 10^6. t is m x 2^e with m of 53
% bits, taken in two halves of 26 and 27 bits so that every partial product
% is exact.
function [secs, micros] = record_fields(t)
  e = floor(log2(t)) - 52;
  e = e + (t ./ 2 .^ e >= 2^53) - (t ./ 2 .^ e < 2^52);
  m = t ./ 2 .^ e;
  mh = floor(m / 2^26);
  ml = m - mh * 2^26;
  % Seconds: (mh x 3600 x 2^26 + ml x 3600) x 2^e, truncated.
  a = mh * 3600;
  b = ml * 3600;
  unit = 2 .^ (-e - 26);
  whole = floor(a ./ unit);
  secs = whole + (b >= (unit - (a - whole .* unit)) * 2^26);
  % Microseconds: m x 3 515 625 x 2^(e + 10), as high x 2^26 + low.
  high = mh * 3515625;
  low = ml * 3515625;
  carry = floor(low / 2^26);
  high = high + carry;
  low = low - carry * 2^26;
  r = 10 + (high >= 2^48); % the bits beyond 64
  kept = floor(low ./ 2 .^ r);
  rest = low - kept .* 2 .^ r;
  kept = kept + (rest > 2 .^ (r - 1) | (rest == 2 .^ (r - 1) & mod(kept, 2) == 1));
  drop = mod(kept, 2^11); % the bits beyond 53
  kept = (kept - drop) / 2^11;
  kept = kept + (drop > 2^10 | (drop == 2^10 & mod(kept, 2) == 1));
  value = (high .* 2 .^ (15 - r) + kept) .* 2 .^ (r + 21 + e);
  micros = mod(floor(value), 1e6);
end

% For records read (s, 0): whether each may be a second later, and whether
% a text of whole seconds would read so at s and at s + 1.
function [two, likely_read, likely_later] = candidates(s)
  second = 1e6;
  hours = (s + 1) / 3600;
  [secs, micros] = record_fields(hours);
  before = secs > s;
  hours(before) = hours(before) * (1 - 2^-53); % the double before it
  [secs, micros] = record_fields(hours);
  two = secs == s & micros == 0;
  [ws, wm] = record_fields(max(s, 1) / 3600);
  likely_read = ~two | (s > 0 & ws * second + wm == s * second);
  [ws, wm] = record_fields((s + 1) / 3600);
  likely_later = two & ws * second + wm == s * second;
end

% Each record's time in microseconds from the start of the first record's
% day (a double, exact): trelvo-dump's time line. A record's time is day x
% 86 400 s + seconds + microseconds. The seconds are the exact product of
% the hours and 3600, truncated; the microseconds come from the product
% with 3 600 000 000 rounded twice. So a time just below a whole second may
% read (k - 1 s, 0 us): a second early. Only a record with microseconds 0
% can, and only at the seconds where some time just below the next one gives
% its fields: it has two candidate times, as read and a second later. Of the
% candidates of the record and the 15 after it, after the record settled
% before it, those are taken that make the steps most even: the least sum of
% each step's distance (at most a second) from the window's interval (the
% middle one of the last three steps settled and of the steps in the window,
% each over two, three and four steps and divided by them); then the fewer
% candidates that a text of whole seconds would not give; where even that ties, the record keeps its
% fields' time. These are trelvo-dump --summary's rounding steps. Then a
% step back of 23 to 24 hours is a midnight crossing: every later time is
% continued past 24:00 (86 400 s more for each crossing before it).
function t = line_microseconds(days, seconds, microseconds)
  second = 1e6;
  day = 86400 * second;
  window = 16;
  n = numel(seconds);
  if n == 0
    t = zeros(0, 1);
    return;
  end
  days = min(max(days - days(1), -100000), 100000);
  read = days * day + seconds * second + microseconds;
  t = read;
  maybe = find(microseconds == 0 & seconds >= 0 & seconds < 2^31 - 1);
  two = false(n, 1);
  likely_read = true(n, 1);
  likely_later = false(n, 1);
  if ~isempty(maybe)
    [two(maybe), likely_read(maybe), likely_later(maybe)] = candidates(seconds(maybe));
  end
  % The records with two candidates settle at once, a row each, where none
  % of the four records before holds another (the steps they weigh are then
  % as read); the others one by one after them, in order, after the records
  % that they weigh have settled.
  ambiguous = find(two);
  alone = diff([-Inf; ambiguous]) > 4;
  t = settle(t, read, ambiguous(alone), two, likely_read, likely_later);
  for i = reshape(ambiguous(~alone), 1, [])
    t = settle(t, read, i, two, likely_read, likely_later);
  end
  steps = diff(t);
  crossed = [0; steps >= -day & steps <= -23 * 3600 * second];
  t = t + day * cumsum(crossed);
end

% Settles the records i (a column) with two candidate times, a row each:
% the window of each, its interval, and the least cost after each candidate
% of each record in it, from the window's last record back to its first.
function t = settle(t, read, i, two, likely_read, likely_later)
  second = 1e6;
  day = 86400 * second;
  window = 16;
  n = numel(read);
  rows = numel(i);
  % A step's cost: its distance from the interval, at most a second (a step
  % across midnight measured to the next day's time).
  midnight = @(step) step + day * (step >= -day & step <= -23 * 3600 * second);
  cost = @(step, interval) min(abs(midnight(step) - interval), second) * 2 * window;
  at = i + (0:window - 1);
  inside = at <= n;
  at = min(at, n);
  window_of = @(values) reshape(values(at), size(at)); % a row even for one record
  win = window_of(read);
  ws = midnight(diff(win, 1, 2));
  ws(~inside(:, 2:end)) = NaN;
  % The window's steps over two, three and four steps, each total divided by
  % its count (only those forward count).
  spans = [];
  for k = 2:4
    total = zeros(rows, window - k);
    for d = 0:k - 1
      total = total + ws(:, 1 + d:window - k + d);
    end
    spans = [spans, floor(total / k)];
  end
  % The interval: the middle one of the positive steps among the last three
  % settled, the window's over two, three and four steps and, in a window of
  % two records with none of those, its one step.
  js = i - (3:-1:1);
  settled = NaN(rows, 3);
  known = js >= 2;
  settled(known) = midnight(t(js(known)) - t(js(known) - 1));
  steps = [settled, spans, NaN(rows, 1)];
  lone = sum(inside, 2) == 2 & ~any(steps > 0, 2);
  steps(lone, end) = ws(lone, 1);
  steps(~(steps > 0)) = NaN;
  steps = sort(steps, 2); % the steps that do not count (NaN) last
  k = sum(~isnan(steps), 2);
  middle = @(m) steps(sub2ind(size(steps), (1:rows)', max(m, 1)));
  interval = floor((middle(floor((k + 1) / 2)) + middle(floor(k / 2) + 1)) / 2);
  interval(k == 0) = 0;
  unlikely_read = double(~window_of(likely_read));
  unlikely_later = double(~window_of(likely_later));
  two = window_of(two);
  after_read = zeros(rows, 1); % the least cost after record j as read
  after_later = zeros(rows, 1); % and after it a second later
  for j = window:-1:2
    step = win(:, j) - win(:, j - 1);
    to_read = unlikely_read(:, j) + after_read;
    to_later = unlikely_later(:, j) + after_later;
    to_later(~two(:, j)) = Inf;
    from_read = min(cost(step, interval) + to_read, cost(step + second, interval) + to_later);
    from_later = min(cost(step - second, interval) + to_read, cost(step, interval) + to_later);
    from_later(~two(:, j - 1)) = 0;
    after_read(inside(:, j)) = from_read(inside(:, j));
    after_later(inside(:, j)) = from_later(inside(:, j));
  end
  costs_read = unlikely_read(:, 1) + after_read;
  costs_later = unlikely_later(:, 1) + after_later;
  before = i > 1;
  step = win(before, 1) - t(i(before) - 1);
  costs_read(before) = costs_read(before) + cost(step, interval(before));
  costs_later(before) = costs_later(before) + cost(step + second, interval(before));
  later = i(costs_later < costs_read);
  t(later) = read(later) + second;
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
  n = numel(records.day);
  % The time as trelvo-dump writes it, seconds with six decimals: a time
  % below zero as minus its whole seconds and fraction (-0 keeps its sign).
  whole = floor(records.line_time / 1e6);
  fraction = records.line_time - whole * 1e6;
  whole = whole + records.first_day * 86400;
  below = whole < 0 & fraction ~= 0;
  whole(below) = -abs(whole(below) + 1);
  fraction(below) = 1e6 - fraction(below);
  % Every line formed at once, a column of the matrix each, and written in
  % one piece: printf to the screen would write each field on its own.
  printf('record,day,seconds,microseconds,time,slot1,slot2,slot5,slot9,slot10\n');
  if n > 0 % (an empty matrix would still print the format's text)
    fputs(stdout, sprintf('%d,%d,%d,%d,%.0f.%06.0f,%.17g,%.17g,%.17g,%.17g,%.17g\n', ...
                          [(0:n - 1); records.day'; records.seconds'; records.microseconds'; whole'; fraction'; ...
                           records.slot1'; records.slot2'; records.slot5'; records.slot9'; records.slot10']));
  end
end
