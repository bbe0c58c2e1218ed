# Reads a file of trelvo's attitude records into a data frame with R.
#
# As a program it prints the records as CSV, the time mended:
#
#   Rscript read_records.R flight.bin > flight.csv
#
# From your own code:
#
#   source("read_records.R")
#   records <- read_records("flight.bin")
#   records$slot1   # column 2 of the navigation text, one value per record
#   records$time    # seconds of the day, the rounding steps mended
#
# R's integers are 32 bits with -2147483648 as NA: a time field that the
# converter marked out of range (that value) reads as NA.

record_size <- 172
# The slots that hold the navigation text's columns 2, 3, 7, 5 and 6; the
# other fifteen hold zero.
carried_slots <- c(1, 2, 5, 9, 10)

# The time of each record in microseconds of the day (a double, exact). The
# seconds and microseconds fields are each rounded from the time on their
# own, so a record whose time lies just below a whole second reads (k - 1 s,
# 0 us): almost a second early. Such a record (microseconds 0) is taken for
# one second later where one second more keeps it after the record before
# it and not after the next one, and brings its step closer to the recent
# interval (the middle one of the last three steps forward; before any, the
# step must not be forward), as trelvo-dump --summary does: these are its
# rounding steps.
mended_microseconds <- function(seconds, microseconds) {
  t <- seconds * 1e6 + microseconds
  n <- length(t)
  for (i in which(microseconds == 0 & seconds >= 0)) {
    if (i == 1 || is.na(t[i]) || t[i - 1] >= t[i] + 1e6 || (i < n && t[i] + 1e6 > t[i + 1])) {
      next
    }
    recent <- c() # the last three steps forward, mended
    j <- i - 1
    while (j > 1 && length(recent) < 3) {
      if (t[j] > t[j - 1]) {
        recent <- c(recent, t[j] - t[j - 1])
      }
      j <- j - 1
    }
    step <- t[i] - t[i - 1]
    if (if (length(recent) > 0) step < sort(recent)[(length(recent) + 1) %/% 2] - 5e5 else step <= 0) {
      t[i] <- t[i] + 1e6
    }
  }
  t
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
  records$time <- mended_microseconds(as.numeric(records$seconds), as.numeric(records$microseconds)) / 1e6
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
                 sprintf("%.6f", records$time), apply(values, 1, paste, collapse = ","), sep = ",")
  writeLines(lines)
}
