# The example runs: a name and the command after it. RUN is the runner,
# LIB the library of compiled functions, ECHO the standalone program.
cases=(
  "square_then_set|RUN LIB f 3"
  "sieve|RUN LIB sieve 30"
  "text_report|RUN --nargout 3 LIB text_report \"'The cat and the hat'\" \"'THE'\""
  "line_fit|RUN LIB line_fit '[1 2 3 4 5]' '[2.1 3.9 6.2 7.8 10.1]'"
  "column_alarms|RUN --nargout 2 LIB column_alarms '[1 20 -3 7; 4 5 6 8]'"
  "checked_sqrt|RUN LIB checked_sqrt '[4 9 2.25]'"
  "checked_sqrt_error|RUN LIB checked_sqrt '[4 -1]'"
  "echo_args|ECHO alpha 'two words'"
  "bad_literal|RUN LIB sieve '[1 2; 3]'"
  "missing_function|RUN LIB no_such_function 1"
  "missing_library|RUN /nonexistent/libnothing.so f 1"
  "inf_nan_literals|RUN LIB checked_sqrt '[Inf NaN 0.25, 1e2]'"
  "empty_literal|RUN LIB sieve '[]'"
  "complex_literal|RUN LIB f '3+4i'"
  "too_many_outputs|RUN --nargout 2 LIB line_fit '[1 2 3]' '[2 4 7]'"
  "too_many_inputs|RUN LIB sieve 10 20"
  "no_outputs_requested|RUN --nargout 0 LIB sieve 10"
  "runner_version|RUN --version"
  "runner_usage|RUN LIB"
)
