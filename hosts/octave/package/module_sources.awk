# Reads module_sources.txt. With want=modules it prints the names of the
# modules; with want=sources or want=defines, the sources or the -D options
# of the lines that are in module "module": those whose conditions all hold,
# being among the machine's ("machine") or the module's own.
BEGIN {
  n = split(machine, words, " ")
  for (i = 1; i <= n; i++) holds[words[i]] = 1
  ARGV[ARGC++] = ARGV[1]  # module lines are read on the first pass, sources on the second
}
{ sub(/#.*/, "") }
NF == 0 { next }
FNR == NR {
  if ($1 == "module" && want == "modules") print $2
  if ($1 == "module" && $2 == module) { found = 1; for (i = 3; i <= NF; i++) holds[$i] = 1 }
  next
}
want == "modules" { exit }
$1 == "module" { next }
{
  if (!found) { print "module_sources.awk: no module " module > "/dev/stderr"; exit 1 }
  keep = 1
  for (i = 2; i <= NF; i++) if ($i !~ /=/ && !($i in holds)) keep = 0
  if (!keep) next
  if (want == "sources") print $1
  else for (i = 2; i <= NF; i++) if ($i ~ /=/) print "-D" $i
}
