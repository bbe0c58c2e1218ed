# Reads a file of trelvo's attitude records into a data frame with R.
#
# As a program it prints the records as CSV, with the mended time in seconds
# as trelvo-dump --csv shows it (its mended_time column):
#
#   Rscript read_records.R flight.bin > flight.csv
#
# From your own code:
#
#   source("read_records.R")
#   records <- read_records("flight.bin")
#   records$slot1   # column 2 of the navigation text, one value per record
#   records$time    # seconds: day x 86 400 + seconds + microseconds / 10^6,
#                   # mended, as trelvo-dump's mended_time
#
# R's integers are 32 bits with -2147483648 as NA: a time field that the
# converter marked out of range (that value) reads as NA.

record_size <- 172
# The slots that hold the navigation text's columns 2, 3, 7, 5 and 6; the
# other fifteen hold zero.
carried_slots <- c(1, 2, 5, 9, 10)

second <- 1e6
day <- 86400 * second
farthest_day <- 100000 # days further from the first record's are taken as this far

# Each record's time in microseconds from the start of the first record's
# day (a double, exact): trelvo-dump's time line. A record's time is day x
# 86 400 s + seconds + microseconds. The seconds and microseconds fields are
# each rounded from the time on their own, so a record whose time lies just
# below a whole second reads (k - 1 s, 0 us): almost a second early. Such a
# record (microseconds 0) is taken for one second later:
# - after a record, where one second more keeps it after the record before
#   it and not after the next one (if any), and its step is more than half a
#   second shorter than the recent interval (the middle one of the last
#   three steps forward, of two the shorter); before any step forward, the
#   step must be backwards, or none with a record after it;
# - the first record, where one second more keeps it not after the second,
#   the step from the second to the third is shorter than half a second, and
#   the step to the second is more than half a second longer than it.
# These are trelvo-dump --summary's rounding steps. Then a step back of 23 to
# 24 hours is a midnight crossing: every later time is continued past 24:00
# (86 400 s more for each crossing before it).
line_microseconds <- function(days, seconds, microseconds) {
  n <- length(seconds)
  if (n == 0) {
    return(numeric(0))
  }
  days <- pmin(pmax(days - days[1], -farthest_day), farthest_day)
  read <- days * day + seconds * second + microseconds
  t <- read
  early <- !is.na(read) & microseconds == 0 & seconds >= 0
  if (n >= 3 && early[1] && read[1] + second <= read[2] && read[3] > read[2] &&
      read[3] - read[2] < second / 2 && read[2] - read[1] > read[3] - read[2] + second / 2) {
    t[1] <- read[1] + second
  }
  for (i in which(early)) {
    if (i == 1) {
      next
    }
    mended <- read[i] + second
    has_next <- i < n
    if (is.na(t[i - 1]) || mended <= t[i - 1] || (has_next && !is.na(read[i + 1]) && mended > read[i + 1])) {
      next
    }
    recent <- c() # the last three steps forward, mended
    j <- i - 1
    while (j > 1 && length(recent) < 3) {
      if (!is.na(t[j]) && !is.na(t[j - 1]) && t[j] > t[j - 1]) {
        recent <- c(recent, t[j] - t[j - 1])
      }
      j <- j - 1
    }
    step <- read[i] - t[i - 1]
    mend <- if (length(recent) > 0) {
      step < sort(recent)[(length(recent) + 1) %/% 2] - second / 2
    } else {
      step < 0 || (step == 0 && has_next)
    }
    if (mend) {
      t[i] <- mended
    }
  }
  steps <- diff(t)
  crossed <- c(0, !is.na(steps) & steps >= -day & steps <= -23 * 3600 * second)
  t + day * cumsum(crossed)
}

# A time of the line as trelvo-dump writes it: seconds, six decimals.
seconds_text <- function(first_day, t) {
  whole <- floor(t / second)
  fraction <- t - whole * second
  whole <- whole + first_day * 86400
  negative <- whole < 0 & fraction != 0
  ifelse(negative, sprintf("-%.0f.%06.0f", -(whole + 1), second - fraction),
         sprintf("%.0f.%06.0f", whole, fraction))
}

read_records <- function(path) {
  size <- file.size(path)
  if (size %% record_size != 0) {
    message(path, ": ends in a partial record, left out")
  }
  n <- size %/% record_size
  con <- file(path, "rb")
  on.exit(close(con))
  # One column of bytes per record; each field is read from its rows.
  bytes <- matrix(readBin(con, "raw", n * record_size), nrow = record_size)
  field <- function(offset, size, what) {
    readBin(as.vector(bytes[offset + seq_len(size), ]), what, n, size = size, endian = "big")
  }
  records <- data.frame(day = field(0, 4, "integer"), seconds = field(4, 4, "integer"),
                        microseconds = field(8, 4, "integer"))
  for (slot in 1:20) {
    records[[paste0("slot", slot)]] <- field(12 + 8 * (slot - 1), 8, "double")
  }
  records$line_time <- line_microseconds(as.numeric(records$day), as.numeric(records$seconds),
                                         as.numeric(records$microseconds))
  first_day <- if (n > 0) records$day[1] else 0
  records$time <- first_day * 86400 + records$line_time / 1e6
  records
}

if (!interactive() && sys.nframe() == 0) {
  records <- read_records(commandArgs(trailingOnly = TRUE)[1])
  slots <- paste0("slot", carried_slots)
  cat("record,day,seconds,microseconds,time,", paste(slots, collapse = ","), "\n", sep = "")
  values <- sapply(slots, function(name) sprintf("%.17g", records[[name]]))
  if (nrow(records) == 1) {
    values <- matrix(values, nrow = 1)
  }
  lines <- paste(seq_len(nrow(records)) - 1, records$day, records$seconds, records$microseconds,
                 seconds_text(records$day[1], records$line_time), apply(values, 1, paste, collapse = ","),
                 sep = ",")
  writeLines(lines)
}
