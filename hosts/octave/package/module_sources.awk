# Prints the sources (want=sources) or the -D options (want=defines) of the
# lines of module_sources.txt whose conditions are all among those in "have".
BEGIN { n = split(have, words, " "); for (i = 1; i <= n; i++) holds[words[i]] = 1 }
{ sub(/#.*/, "") }
NF == 0 { next }
{
  keep = 1
  for (i = 2; i <= NF; i++) if ($i !~ /=/ && !($i in holds)) keep = 0
  if (!keep) next
  if (want == "sources") print $1
  else for (i = 2; i <= NF; i++) if ($i ~ /=/) print "-D" $i
}
