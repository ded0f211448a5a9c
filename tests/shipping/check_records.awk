# awk -v channel=NAME -v writers=W -v records=R -v twice=RULE -v collected=FILE \
#     -f check_records.awk HOSTFILE... FILE
# Checks what the collector wrote to FILE, one shipped line a line: every
# line must be a whole record of shipping_host (its header, then
# "w<w> s<seq> ", the padding the host makes for those numbers, a tab, the
# bytes E9 FC DF and "|"), and every record of writers 0..W-1, numbers 0..R-1,
# must be there, in any order. RULE says which may come twice: "never",
# "one_file" (only records of one of the host's files, read first to tell
# which file holds each record) or "any". Prints what it found; exits 0
# when all is well.
function fail(text) {
    if (shown++ < 10) print "  " text
}

# Reads the record of the current line into w and seq; 0 if it is not a
# whole record of the host.
function parse(    rest, line, padding, expected, letter) {
    if ($0 !~ header) {
        fail("not a whole record: " substr($0, 1, 120))
        return 0
    }
    # "... shipping_host.cpp:<line>] tid:<tid>, w<w> s<seq> <padding>\t\351\374\337|"
    rest = substr($0, index($0, "shipping_host.cpp:") + 18)
    line = substr(rest, 1, index(rest, "]") - 1) + 0
    rest = substr(rest, index(rest, ", w") + 3)
    w = substr(rest, 1, index(rest, " ") - 1) + 0
    rest = substr(rest, index(rest, " s") + 2)
    seq = substr(rest, 1, index(rest, " ") - 1) + 0
    padding = substr(rest, index(rest, " ") + 1)
    padding = substr(padding, 1, length(padding) - 5)
    expected = (seq % 97 == 96) ? 3900 : (seq * 7 + w) % 61
    letter = substr("abcdefghijklmnopqrstuvwxyz", (w + seq) % 26 + 1, 1)
    if (line != seq || length(padding) != expected || gsub(letter, "", padding) != expected) {
        fail("record w" w " s" seq " altered: " substr($0, 1, 120))
        return 0
    }
    return 1
}

BEGIN {
    digit4 = "[0-9][0-9][0-9][0-9]"
    digit2 = "[0-9][0-9]"
    time = digit4 "-" digit2 "-" digit2 "T" digit2 ":" digit2 ":" digit2 ":" digit2 "[0-9]"
    header = "^\\[" time " info  " channel " shipping_host\\.cpp:[0-9]+\\] tid:[0-9]+, w[0-9]+ s[0-9]+ [a-z]*\t\351\374\337\\|$"
}

FILENAME != collected {
    if (parse()) origin[w, seq] = FILENAME
    next
}

{
    if (!parse()) {
        torn++
        next
    }
    if (w >= writers || seq >= records) {
        foreign++
        fail("record w" w " s" seq " was never written")
        next
    }
    if (++seen[w, seq] > 1) {
        duplicated++
        file = origin[w, seq]
        if (!(file in twice_in)) {
            twice_in[file] = 1
            files_twice++
        }
        if (twice == "never" || (twice == "one_file" && files_twice > 1)) {
            refused++
            fail("record w" w " s" seq " came twice (" file ")")
        }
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
    printf "collector: %d whole lines of %d records written; %d missing, %d torn, %d foreign; %d duplicated, of %d files\n",
        lines, writers * records, missing, torn, foreign, duplicated, files_twice
    exit (missing || torn || foreign || refused || lines != writers * records + duplicated) ? 1 : 0
}
