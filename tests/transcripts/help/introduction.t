%%% input
?
%%% output

QALDOR kann man z.B. wie einen Taschenrechner benutzen
	+, -, *	 haben die uebliche Bedeutung
	**	 bezeichnet die Potenzierung
	div, mod berechnen Quotient und Rest einer ganzzahligen Division
	/	 bezeichnet die Gleitkomma-Division
Geben Sie einfach den zu berechnenden Ausdruck am QALDOR-Prompt ==> ein
und tippen Sie zum Abschluss einen Punkt, z.B.
	==> (23*57 - 13) div 7.
Wenn Sie dann RETURN druecken, erscheint das Resultat (hier 185).
Man kann das Ergebnis einer Rechnung einer Variablen zuordnen, z.B.
	p := 2**127 - 1.
und diese Variable anschliessend benuetzen, z.B.
	x := 1234**(p-1) mod p.
Die drei letzten Resultate sind in den Pseudo-Variablen
_, __, und ___ gespeichert. Angenommen, Sie haben gerechnet
	==> sqrt(2).
	-: 1.41421356
Dann koennen Sie das Ergebnis beim naechsten Prompt z.B. im Ausdruck
arcsin(_/2) benutzen.
WICHTIG: Eine Eingabe muss immer mit einem Punkt '.' abgeschlossen
	 werden. Anschliessend die RETURN (ENTER) Taste druecken.

Druecken Sie RETURN zur Fortsetzung der Einfuehrung. 
Die for- und while-Schleife in QALDOR haben eine Syntax wie in
MODULA-2. Z.B. wird durch die Befehlsfolge
	x := 1;
	for i := 2 to 100 do
	    x := x*i;
	end;
	x.
die Fakultaet von 100 berechnet.
Man kann auch eigene Funktionen in QALDOR definieren. Z.B. kann eine
rekursive Funktion fuer die Fakultaet wie folgt definiert werden:
	function fac(n: integer): integer;
	begin
	    if n <= 1 then
		return 1;
	    else
		return n*fac(n-1);
	    end;
	end.
Nach dieser Eingabe steht die Funktion fac zur Verfuegung und
	==> fac(100).
berechnet 100 Fakultaet. 

Druecken Sie RETURN zur Fortsetzung der Einfuehrung. 
Eine Liste aller Schluesselwoerter und eingebauten Funktionen
von QALDOR erhaelt man mit dem Befehl

	==> symbols(qaldor).

Fuer die meisten Symbole aus dieser Liste gibt es eine kurze
Online-Hilfe durch die help-Funktion. Z.B. erhaelt man durch

	==> help(factor16).

eine Information ueber die Funktion factor16

Fuer mehr Informationen lesen Sie bitte die Dokumentation.

Um QALDOR zu verlassen, geben Sie  exit  ein
