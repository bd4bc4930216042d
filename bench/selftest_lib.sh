# Sourced by the generators' self-tests: a scratch folder removed on exit,
# and check NAME COMMAND..., which counts the command's success or prints
# the failed check's name. finish NAME prints the tally and sets the status.

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

passed=0
failed=0
check() {  # check NAME CONDITION-COMMAND...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name" >&2
    fi
}

differs() { ! cmp -s "$1" "$2"; }
count() { grep -c -- "$1" "$2"; }

finish() {
    echo "$1 selftest: $passed passed, $failed failed"
    ((failed == 0))
}
