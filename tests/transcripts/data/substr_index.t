%%% input
substr_index("hello", "l").
substr_index("hello", "lo").
substr_index("hello", "").
substr_index("hi", "high").
substr_index("hello", "hello").
substr_index($000102, $0102).
substr_index("abc", "x").
substr_index(5, "a").
substr_index("a", 'a').
%%% output
-: 2
-: 3
-: -1
-: -1
-: 0
-: 1
-: -1
-: -1
-: -1
%%% stderr
substr_index: string expected: 5
substr_index: string expected: 'a'
