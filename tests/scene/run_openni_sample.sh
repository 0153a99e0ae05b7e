#!/bin/sh
# Runs one of OpenNI's sample programs for a few seconds: run_openni_sample.sh SECONDS PROGRAM.
# They stop at a key press, so a line on their input ends them; stdbuf keeps their output
# line by line, so nothing is lost if they have to be stopped.
seconds=$1
shift
(sleep "$seconds"; echo) | timeout $((seconds + 20)) stdbuf -oL "$@"
