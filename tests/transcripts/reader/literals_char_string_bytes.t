%%% input
'a'.
'''.
ord(''').
"hello world".
length("").
$.
$0A1.
length($0A1).
$ABC.
$01_02.
length($AB_CD_
EF).
%%% output
-: 'a'
-: '''
-: 39
-: "hello world"
-: 0
-: $
-: $0A10
-: 2
-: $ABC0
-: $0102
-: 3
