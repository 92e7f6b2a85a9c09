# Turns one subcommand's --help text into man page source: the synopsis, its paragraphs, and one .TP
# item per option (or operand) line. The layout it reads: "usage: ..." up to the first blank line,
# paragraphs at the left margin, items indented by two spaces with their text two spaces or more to the
# right, continued on lines indented further.

# Roff-safe text: backslashes shown, and every dash of an option, of "-" for a stream and of the program's
# name a minus sign, so that copied commands work; a hyphen inside a word ("band-pass") stays a hyphen.
function esc(s,    out, i, c, prev, inOption) {
  gsub(/\\/, "\\e", s)
  gsub(/tamborel-cli/, "tamborel\\-cli", s)
  out = ""; prev = " "; inOption = 0
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    # An option begins with \% so that groff never hyphenates it ("--write-pre-" "set").
    if (c == "-" && prev ~ /[ ([|"=,]/) { inOption = 1; out = out "\\%" }
    else if (c !~ /[A-Za-z0-9-]/) inOption = 0
    out = out (c == "-" && inOption ? "\\-" : c); prev = c
  }
  return out
}

# Words that stand for something the user writes (OUT.wav, HZ, FILE.env) in italics.
function metavars(s,    out, w, n, i, words) {
  n = split(s, words, / +/)
  out = ""
  for (i = 1; i <= n; i++) {
    w = words[i]
    if (match(w, /[A-Z][A-Za-z0-9._]*/) && substr(w, 1, 1) != "-") {
      w = esc(substr(w, 1, RSTART - 1)) "\\fI" esc(substr(w, RSTART, RLENGTH)) "\\fR" \
          esc(substr(w, RSTART + RLENGTH))
    } else {
      w = esc(w)
    }
    out = out w (i < n ? " " : "")
  }
  return out
}

# A text line, at most 79 bytes a line as lint wants source (filled text joins them again); a line
# that begins like a request is shown as text.
function line(s,    n, i, words, out) {
  n = split(s, words, / +/)
  out = ""
  for (i = 1; i <= n; i++) {
    if (out != "" && length(out) + 1 + length(words[i]) > 79) { emit(out); out = "" }
    out = out == "" ? words[i] : out " " words[i]
  }
  emit(out)
}

function emit(s) {
  if (s ~ /^[.']/) s = "\\&" s
  print s
}

function flush(    term, rest, sp) {
  if (kind == "synopsis") {
    sub(/^usage: +/, "", text)
    # The program and the subcommand in bold, the rest as written, left-aligned (no stretched gaps).
    # No .PP: the synopsis comes straight after the subcommand's .SS, which begins a paragraph.
    sp = index(text, " "); sp = sp + index(substr(text, sp + 1), " ")
    print ".ad l"
    line("\\fB" esc(substr(text, 1, sp - 1)) "\\fR " metavars(substr(text, sp + 1)))
    print ".ad"
  } else if (kind == "para") {
    print ".PP"
    line(esc(text))
  } else if (kind == "item") {
    term = item; sub(/^ +/, "", term)
    sp = index(term, " ")
    if (term ~ /^-/ && sp) {
      rest = substr(term, sp + 1); term = substr(term, 1, sp - 1)
      term = "\\fB" esc(term) "\\fR " metavars(rest)
    } else if (term ~ /^-/) {
      term = "\\fB" esc(term) "\\fR"
    } else {
      term = metavars(term)
    }
    print ".TP"
    emit(term)
    if (text != "") line(esc(text))
  }
  kind = ""; text = ""; item = ""
}

function append(s) {
  sub(/^ +/, "", s); sub(/ +$/, "", s)
  text = text == "" ? s : text " " s
}

NR == 1 { kind = "synopsis"; append($0); next }
/^[ \t]*$/ { flush(); next }
kind == "synopsis" { append($0); next }
/^  [^ ]/ {
  flush(); kind = "item"
  rest = $0
  # The term ends at the first gap of two spaces; without one, after an option and the word for its
  # value (capitals or a|b choices); a line that is neither is all term.
  if (match(rest, /^  [^ ].*[^ ]  +/)) match(rest, /^  [^ ]([^ ]| [^ ])*/)
  else if (!match(rest, /^  -[^ ]+ [^ ]*[A-Z|][^ ]*/) && !match(rest, /^  -[^ ]+/)) RLENGTH = length(rest)
  item = substr(rest, 1, RLENGTH)
  append(substr(rest, RLENGTH + 1))
  next
}
/^    / && kind == "item" { append($0); next }
/^[^ ]/ { if (kind != "para") { flush(); kind = "para" } append($0); next }
{ if (kind == "") kind = "para"; append($0) }
END { flush() }
