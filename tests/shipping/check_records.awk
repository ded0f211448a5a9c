# awk -v channel=NAME -v writers=W -v records=R -f check_records.awk FILE
# Checks what the collector wrote, one shipped line a line: every line must
# be a whole record of shipping_host (its header, then "w<w> s<seq> ", the
# padding the host makes for those numbers, a tab, the byte E9 and "|"),
# and every record of
# writers 0..W-1, numbers 0..R-1, must be there exactly once, in any order.
# Prints what it found; exits 0 when all is well.
function fail(text) {
    if (shown++ < 10) print "  " text
}

BEGIN {
    digit4 = "[0-9][0-9][0-9][0-9]"
    digit2 = "[0-9][0-9]"
    time = digit4 "-" digit2 "-" digit2 "T" digit2 ":" digit2 ":" digit2 ":" digit2 "[0-9]"
    header = "^\\[" time " info  " channel " shipping_host\\.cpp:[0-9]+\\] tid:[0-9]+, w[0-9]+ s[0-9]+ [a-z]*\t\351\\|$"
}

{
    if ($0 !~ header) {
        torn++
        fail("not a whole record: " substr($0, 1, 120))
        next
    }
    # "... shipping_host.cpp:<line>] tid:<tid>, w<w> s<seq> <padding>\t\351|"
    rest = substr($0, index($0, "shipping_host.cpp:") + 18)
    line = substr(rest, 1, index(rest, "]") - 1) + 0
    rest = substr(rest, index(rest, ", w") + 3)
    w = substr(rest, 1, index(rest, " ") - 1) + 0
    rest = substr(rest, index(rest, " s") + 2)
    seq = substr(rest, 1, index(rest, " ") - 1) + 0
    padding = substr(rest, index(rest, " ") + 1)
    padding = substr(padding, 1, length(padding) - 3)
    expected = (seq % 97 == 96) ? 3900 : (seq * 7 + w) % 61
    letter = substr("abcdefghijklmnopqrstuvwxyz", (w + seq) % 26 + 1, 1)
    if (line != seq || length(padding) != expected || gsub(letter, "", padding) != expected) {
        torn++
        fail("record w" w " s" seq " altered: " substr($0, 1, 120))
        next
    }
    if (w >= writers || seq >= records) {
        foreign++
        fail("record w" w " s" seq " was never written")
        next
    }
    if (++seen[w, seq] == 2) {
        duplicated++
        fail("record w" w " s" seq " came twice")
    }
    lines++
}

END {
    for (w = 0; w < writers; w++) {
        for (seq = 0; seq < records; seq++) {
            if (!((w, seq) in seen)) {
                if (missing++ < 10) print "  record w" w " s" seq " is missing"
            }
        }
    }
    printf "collector: %d whole lines of %d records written; %d missing, %d duplicated, %d torn, %d foreign\n",
        lines, writers * records, missing, duplicated, torn, foreign
    exit (missing || duplicated || torn || foreign || lines != writers * records) ? 1 : 0
}
