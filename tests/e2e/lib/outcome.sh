# Sourced by the end-to-end scripts: how a script ends other than by passing.
#
# fail MESSAGE: the test failed.
# skip MESSAGE: what the test needs is missing, so it is skipped (status 77,
# which CTest counts as skipped); under CI=true a missing tool is a failure,
# since the CI machine installs everything.
fail() {
    echo "FAIL: $*"
    exit 1
}

skip() {
    if [ "${CI:-}" = true ]; then
        fail "$* (required in CI)"
    fi
    echo "SKIP: $*"
    exit 77
}
