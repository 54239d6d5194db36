"""Prints the pane captured with `tmux capture-pane -e -p` (read from standard input) as a
user sees it: colours dropped, and the terminal's line-drawing characters (the runs tmux
marks with SO ... SI) as the box lines they draw.
usage: tmux capture-pane -e -p -t t | acs_pane.py"""
import re
import sys

LINES = dict(zip("jklmnqtuvwxa0", "┘┐┌└┼─├┤┴┬│▒█"))


def drawn(run):
    return "".join(LINES.get(c, c) for c in run.group(1))


text = sys.stdin.read()
text = re.sub(r"\x1b\[[0-9;:?]*[A-Za-z]", "", text)
text = re.sub(r"\x0e([^\x0e\x0f]*)\x0f?", drawn, text)
text = re.sub(r"\x1b\(0([^\x1b]*)(\x1b\(B)?", drawn, text)
sys.stdout.write(text)
