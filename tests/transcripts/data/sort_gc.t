%%% input
function grow(x, y): integer;
var s;
begin
  s := concat(x, y, x, y);
  s := string_split(concat(s, " ", s));
  return compare_len(y, x) + 0 * length(s);
end.
function compare_len(x, y): integer; begin return length(x) - length(y); end.
w := ("dddd", "a", "ccc", "bb", "eeeee", "", "ffffff", "ggggggg").
sort(w, grow).
w.
n := create_array(40); 0.
for i := 0 to 39 do n[i] := concat(alloc(string, (i * 7) mod 40, 'x'), "") end.
sort(n, grow); 0.
ok := true.
for i := 1 to 39 do if length(n[i - 1]) > length(n[i]) then ok := false end end.
ok.
%%% output
-: grow
-: compare_len
-: ("dddd", "a", "ccc", "bb", "eeeee", "", "ffffff", "ggggggg")
-: ("", "a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg")
-: ("", "a", "bb", "ccc", "dddd", "eeeee", "ffffff", "ggggggg")
-: 0
-: 0
-: true
-: true
