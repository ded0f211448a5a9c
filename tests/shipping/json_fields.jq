# jq -R -r -f json_fields.jq FILE
# Reads each line of FILE as one JSON Lines record and prints it for
# check_json_records.awk: "bad <line>" unless the line is one JSON object,
# else "<form> <seq> <level> <channel> <source> <line> <msg>", where form
# is "ok" when the names stand in the layout's order, pid and tid are
# numbers and the time has its milliseconds and its offset or Z.
(try fromjson catch null) as $record
| if ($record | type) != "object" then
    "bad " + .
  else
    (if ($record | keys_unsorted) == ["time", "seq", "level", "channel", "source", "line", "pid", "tid", "msg"]
        and ($record.pid | type) == "number" and ($record.tid | type) == "number"
        and ($record.time | type) == "string"
        and ($record.time | test("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[.][0-9]{3}(Z|[+-][0-9]{2}:[0-9]{2})$"))
     then "ok" else "form" end)
    + " \($record.seq) \($record.level) \($record.channel) \($record.source) \($record.line) \($record.msg)"
  end
