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

window <- 16 # the records the mending weighs at once: the one it settles and those after it

# A record's seconds and microseconds for a time t in hours (2^-14 to 2^26),
# exactly as trelvo forms them, in doubles that hold whole numbers: the
# seconds are the exact product t x 3600, truncated; the microseconds the
# product t x 3 600 000 000 rounded to a 64-bit significand, then to a
# double, its whole part's remainder by 10^6. t is m x 2^e with m of 53 bits,
# taken in two halves of 26 and 27 bits so that every partial product is
# exact.
record_fields <- function(t) {
  e <- floor(log2(t)) - 52
  e <- e + (t / 2^e >= 2^53) - (t / 2^e < 2^52)
  m <- t / 2^e
  mh <- floor(m / 2^26)
  ml <- m - mh * 2^26
  # Seconds: (mh x 3600 x 2^26 + ml x 3600) x 2^e, truncated.
  a <- mh * 3600
  b <- ml * 3600
  unit <- 2^(-e - 26)
  whole <- floor(a / unit)
  secs <- whole + (b >= (unit - (a - whole * unit)) * 2^26)
  # Microseconds: m x 3 515 625 x 2^(e + 10), as high x 2^26 + low.
  high <- mh * 3515625
  low <- ml * 3515625
  carry <- floor(low / 2^26)
  high <- high + carry
  low <- low - carry * 2^26
  r <- 10 + (high >= 2^48) # the bits beyond 64
  kept <- floor(low / 2^r)
  rest <- low - kept * 2^r
  kept <- kept + (rest > 2^(r - 1) | (rest == 2^(r - 1) & kept %% 2 == 1))
  drop <- kept %% 2^11 # the bits beyond 53
  kept <- (kept - drop) / 2^11
  kept <- kept + (drop > 2^10 | (drop == 2^10 & kept %% 2 == 1))
  value <- (high * 2^(15 - r) + kept) * 2^(r + 21 + e)
  list(seconds = secs, microseconds = floor(value) %% 1e6)
}

# For records read (s, 0): whether each may be a second later, and whether a
# text of whole seconds would read so at s and at s + 1.
candidates <- function(s) {
  hours <- (s + 1) / 3600
  fields <- record_fields(hours)
  before <- fields$seconds > s
  hours[before] <- hours[before] * (1 - 2^-53) # the double before it
  fields <- record_fields(hours)
  whole <- function(k) {
    fields <- record_fields(k / 3600)
    fields$seconds * second + fields$microseconds
  }
  two <- fields$seconds == s & fields$microseconds == 0
  list(two = two, read = two & s > 0 & whole(pmax(s, 1)) == s * second, later = two & whole(s + 1) == s * second)
}

line_step <- function(a, b) {
  step <- b - a
  ifelse(step >= -day & step <= -23 * 3600 * second, step + day, step)
}

# Each record's time in microseconds from the start of the first record's
# day (a double, exact): trelvo-dump's time line. A record's time is day x
# 86 400 s + seconds + microseconds. The seconds are the exact product of
# the hours and 3600, truncated; the microseconds come from the product with
# 3 600 000 000 rounded twice. So a time just below a whole second may read
# (k - 1 s, 0 us): a second early. Only a record with microseconds 0 can,
# and only at the seconds where some time just below the next one gives its
# fields: it has two candidate times, as read and a second later. Of the
# candidates of the record and the 15 after it, after the record settled
# before it, those are taken that make the steps most even: the least sum
# of each step's distance (at most a second) from the window's interval
# (the middle one of the last three steps settled and of the steps in the
# window, each over two, three and four steps and divided by them); then
# the fewer candidates that a text of whole seconds would not give; where even that ties, the record
# keeps its fields' time. These are trelvo-dump --summary's rounding steps.
# Then a step back of 23 to 24 hours is a midnight crossing: every later
# time is continued past 24:00 (86 400 s more for each crossing before it).
line_microseconds <- function(days, seconds, microseconds) {
  n <- length(seconds)
  if (n == 0) {
    return(numeric(0))
  }
  days <- pmin(pmax(days - days[1], -farthest_day), farthest_day)
  read <- days * day + seconds * second + microseconds
  t <- read
  maybe <- which(!is.na(read) & microseconds == 0 & seconds >= 0 & seconds < 2^31 - 1)
  # Each record's candidates: two, and which are likely (as read, a second later).
  two <- logical(n)
  likely_read <- rep(TRUE, n)
  likely_later <- logical(n)
  if (length(maybe) > 0) {
    known <- candidates(seconds[maybe])
    two[maybe] <- known$two
    likely_read[maybe] <- !known$two | known$read
    likely_later[maybe] <- known$later
  }
  # The records with two candidates settle at once, a row each, where none
  # of the four records before holds another (the steps they weigh are then
  # as read); the others one by one after them, in order, after the records
  # that they weigh have settled.
  ambiguous <- which(two)
  alone <- diff(c(-Inf, ambiguous)) > 4
  t <- settle(t, read, ambiguous[alone], two, likely_read, likely_later)
  for (i in ambiguous[!alone]) {
    t <- settle(t, read, i, two, likely_read, likely_later)
  }
  steps <- diff(t)
  crossed <- c(0, !is.na(steps) & steps >= -day & steps <= -23 * 3600 * second)
  t + day * cumsum(crossed)
}

# Settles the records i with two candidate times, a row each: the window of
# each, its interval, and the least cost after each candidate of each record
# in it, from the window's last record back to its first.
settle <- function(t, read, i, two, likely_read, likely_later) {
  rows <- length(i)
  if (rows == 0) {
    return(t)
  }
  at <- outer(i, 0:(window - 1), "+")
  inside <- at <= length(read)
  at[!inside] <- length(read)
  window_of <- function(values) matrix(values[at], nrow = rows)
  win <- window_of(read)
  ws <- line_step(win[, -window, drop = FALSE], win[, -1, drop = FALSE])
  ws[!inside[, -1]] <- NA
  # The window's steps over k steps, divided by k (only those forward count).
  spans <- function(k) {
    total <- 0
    for (d in 0:(k - 1)) total <- total + ws[, (1 + d):(window - k + d), drop = FALSE]
    floor(total / k)
  }
  # The interval: the middle one of the positive steps among the last three
  # settled, the window's over two, three and four steps and, in a window of
  # two records with none of those, its one step.
  js <- outer(i, 3:1, "-")
  settled <- matrix(NA_real_, rows, 3)
  known <- js >= 2
  settled[known] <- line_step(t[js[known] - 1], t[js[known]])
  steps <- cbind(settled, spans(2), spans(3), spans(4), NA)
  lone <- rowSums(inside) == 2 & rowSums(steps > 0, na.rm = TRUE) == 0
  steps[lone, ncol(steps)] <- ws[lone, 1]
  interval <- apply(steps, 1, function(s) {
    s <- sort(s[!is.na(s) & s > 0])
    if (length(s) == 0) 0 else floor((s[(length(s) + 1) %/% 2] + s[length(s) %/% 2 + 1]) / 2)
  })
  # A step's cost: its distance from the interval, at most a second (a step
  # across midnight measured to the next day's time).
  cost <- function(step) pmin(abs(line_step(0, step) - interval), second) * 2 * window
  unlikely_read <- window_of(as.numeric(!likely_read))
  unlikely_later <- window_of(as.numeric(!likely_later))
  two <- window_of(two)
  after_read <- numeric(rows) # the least cost after record j as read
  after_later <- numeric(rows) # and after it a second later
  for (j in window:2) {
    step <- win[, j] - win[, j - 1]
    to_read <- unlikely_read[, j] + after_read
    to_later <- ifelse(two[, j], unlikely_later[, j] + after_later, Inf)
    from_read <- pmin(cost(step) + to_read, cost(step + second) + to_later)
    from_later <- ifelse(two[, j - 1], pmin(cost(step - second) + to_read, cost(step) + to_later), 0)
    after_read <- ifelse(inside[, j], from_read, after_read)
    after_later <- ifelse(inside[, j], from_later, after_later)
  }
  before <- i > 1
  last <- t[pmax(i - 1, 1)]
  costs_read <- unlikely_read[, 1] + after_read + before * cost(win[, 1] - last)
  costs_later <- unlikely_later[, 1] + after_later + before * cost(win[, 1] + second - last)
  later <- i[which(costs_later < costs_read)]
  t[later] <- read[later] + second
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
  # One column of bytes per record: the three times from its first 12 rows,
  # the twenty slots from the rest, a row of values for each field.
  bytes <- readBin(con, "raw", n * record_size)
  dim(bytes) <- c(record_size, n)
  fields <- function(rows, what, size) {
    values <- readBin(bytes[rows, ], what, length(rows) / size * n, size = size, endian = "big")
    dim(values) <- c(length(rows) / size, n)
    values
  }
  times <- fields(1:12, "integer", 4)
  slots <- fields(13:record_size, "double", 8)
  records <- data.frame(day = times[1, ], seconds = times[2, ], microseconds = times[3, ])
  for (slot in 1:20) {
    records[[paste0("slot", slot)]] <- slots[slot, ]
  }
  records$line_time <- line_microseconds(as.numeric(records$day), as.numeric(records$seconds),
                                         as.numeric(records$microseconds))
  first_day <- if (n > 0) records$day[1] else 0
  records$time <- first_day * 86400 + records$line_time / 1e6
  records
}

if (!interactive() && sys.nframe() == 0) {
  records <- read_records(commandArgs(trailingOnly = TRUE)[1])
  # The time as trelvo-dump writes it, seconds with six decimals: a time
  # below zero as minus its whole seconds and fraction (-0 keeps its sign).
  whole <- floor(records$line_time / second)
  fraction <- records$line_time - whole * second
  whole <- whole + records$day[1] * 86400
  below <- !is.na(whole) & whole < 0 & fraction != 0
  whole[below] <- -abs(whole[below] + 1)
  fraction[below] <- second - fraction[below]
  # Every line at once by one sprintf over whole columns (R makes a string
  # for each line and none for its fields), written in one piece.
  slots <- paste0("slot", carried_slots)
  cat("record,day,seconds,microseconds,time,", paste(slots, collapse = ","), "\n", sep = "")
  line_format <- "%d,%d,%d,%d,%.0f.%06.0f,%.17g,%.17g,%.17g,%.17g,%.17g"
  writeLines(do.call(sprintf, c(list(line_format, seq_len(nrow(records)) - 1L, records$day, records$seconds,
                                     records$microseconds, whole, fraction), records[slots])))
}
