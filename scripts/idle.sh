#!/usr/bin/env bash
# Runs a command at idle priority: it gets the processor only when nothing
# else wants it (SCHED_IDLE where the kernel lets this user set it, else
# nice 19), so that tests timed on a real line beside it keep their pace.
if chrt --idle 0 true 2>/dev/null; then
  exec chrt --idle 0 "$@"
fi
exec nice -n 19 "$@"
