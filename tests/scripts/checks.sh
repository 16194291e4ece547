# Sourced by the script tests: counts checks in passes and failures.
#   check NAME EXPECTED ACTUAL   one check; a failure is printed with both values
failures=0
passes=0
check() {
  local name=$1 expected=$2 actual=$3
  if [[ $actual == "$expected" ]]; then
    passes=$((passes + 1))
  else
    echo "FAIL $name: expected [$expected], got [$actual]"
    failures=$((failures + 1))
  fi
}
