function records = read_records(path)
  % READ_RECORDS  Read a file of trelvo's attitude records (Octave or MATLAB).
  %
  %   records = read_records('flight.bin');
  %   records.slot1   % column 2 of the navigation text, one value per record
  %   records.time    % seconds of the day, the rounding steps mended
  %
  % One record is 172 bytes: day, seconds and microseconds (int32), then
  % slots 1 to 20 (double), every field big-endian, packed, with no header
  % in the file. Slots 1, 2, 5, 9 and 10 hold the navigation text's columns
  % 2, 3, 7, 5 and 6; the other fifteen hold zero.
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
  records.time = mended_microseconds(records.seconds, records.microseconds) / 1e6;
end

function values = read_field(fid, n, offset, type, skip)
  fseek(fid, offset, 'bof');
  values = fread(fid, n, type, skip);
end

% The time of each record in microseconds of the day (a double, exact). The
% seconds and microseconds fields are each rounded from the time on their
% own, so a record whose time lies just below a whole second reads (k - 1 s,
% 0 us): almost a second early. Such a record (microseconds 0) is taken for
% one second later where one second more keeps it after the record before
% it and not after the next one, and brings its step closer to the recent
% interval (the middle one of the last three steps forward; before any, the
% step must not be forward), as trelvo-dump --summary does: these are its
% rounding steps.
function t = mended_microseconds(seconds, microseconds)
  t = seconds * 1e6 + microseconds;
  n = numel(t);
  for i = reshape(find(microseconds == 0 & seconds >= 0), 1, [])
    if i == 1 || t(i - 1) >= t(i) + 1e6 || (i < n && t(i) + 1e6 > t(i + 1))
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
    step = t(i) - t(i - 1);
    if isempty(recent)
      mend = step <= 0;
    else
      recent = sort(recent);
      mend = step < recent(floor((numel(recent) + 1) / 2)) - 5e5;
    end
    if mend
      t(i) = t(i) + 1e6;
    end
  end
end
