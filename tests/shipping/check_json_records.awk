# awk -v channel=NAME -v writers=W -v records=R -v tail=TEXT -f check_json_records.awk FILE
# Checks what the collector wrote of a channel in the JSON Lines layout, as
# jq has read it, one line a shipped line: "bad <line>" for a line that is
# not one JSON object, else "<form> <seq> <level> <channel> <source> <line>
# <msg>", form "ok" when the names stand in the layout's order and the
# time has its milliseconds and offset. Every message must be the host's,
# byte for byte after the conversion to UTF-8: "w<w> s<seq> ", the padding
# shipping_host makes for those numbers, then TEXT (its tab and bytes of
# the code page, converted). Every record of writers 0..W-1, numbers
# 0..R-1, must be there exactly once, and the sequence numbers must run
# from 1 to W x R without a gap. Prints what it found; exits 0 when all is
# well.
function fail(text) {
    if (shown++ < 10) print "  " text
}

# The next blank-separated field of `rest`, which loses it.
function field(    value) {
    value = substr(rest, 1, index(rest, " ") - 1)
    rest = substr(rest, index(rest, " ") + 1)
    return value
}

{
    rest = $0
    form = field()
    if (form == "bad") {
        bad++
        fail("not a JSON object: " substr(rest, 1, 120))
        next
    }
    seq = field()
    level = field()
    name = field()
    source = field()
    line = field() + 0
    msg = rest
    if (form != "ok" || level != "info" || name != channel || source != "shipping_host.cpp") {
        altered++
        fail("fields or their order altered: " substr($0, 1, 120))
        next
    }
    # "w<w> s<seq> <padding><tail>"
    if (substr(msg, length(msg) - length(tail) + 1) != tail || substr(msg, 1, 1) != "w") {
        altered++
        fail("message altered: " substr(msg, 1, 120))
        next
    }
    body = substr(msg, 2, length(msg) - length(tail) - 1)
    w = substr(body, 1, index(body, " ") - 1) + 0
    body = substr(body, index(body, " s") + 2)
    i = substr(body, 1, index(body, " ") - 1) + 0
    padding = substr(body, index(body, " ") + 1)
    expected = (i % 97 == 96) ? 3900 : (i * 7 + w) % 61
    letter = substr("abcdefghijklmnopqrstuvwxyz", (w + i) % 26 + 1, 1)
    if (line != i || length(padding) != expected || gsub(letter, "", padding) != expected) {
        altered++
        fail("record w" w " s" i " altered: " substr(msg, 1, 120))
        next
    }
    if (seq !~ /^[0-9]+$/) seq = 0
    seq += 0
    if (w >= writers || i >= records || seq < 1 || seq > writers * records) {
        foreign++
        fail("record w" w " s" i " (seq " seq ") was never written")
        next
    }
    if (++seen[w, i] > 1) {
        duplicated++
        fail("record w" w " s" i " came twice")
    }
    if (++numbered[seq] > 1) {
        fail("seq " seq " came twice")
    }
    lines++
}

END {
    for (w = 0; w < writers; w++) {
        for (i = 0; i < records; i++) {
            if (!((w, i) in seen)) {
                if (missing++ < 10) print "  record w" w " s" i " is missing"
            }
        }
    }
    for (seq = 1; seq <= writers * records; seq++) {
        if (!(seq in numbered)) {
            if (gaps++ < 10) print "  seq " seq " is missing"
        }
    }
    printf "collector: %d JSON lines of %d records written; %d missing, %d gaps in seq, %d duplicated, %d not JSON objects, %d altered, %d foreign\n",
        lines, writers * records, missing, gaps, duplicated, bad, altered, foreign
    exit (missing || gaps || duplicated || bad || altered || foreign || lines != writers * records) ? 1 : 0
}
