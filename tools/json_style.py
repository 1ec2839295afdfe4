"""The content's JSON layout, for the tools that write content: two spaces a level, and any object or array
that fits on its line written on it (as the hand-written files are), so a generated file reads and merges
like the others."""
import json

WIDTH = 110


def dumps(value, indent=0):
    inline = json.dumps(value, separators=(", ", ": "))
    if not isinstance(value, (dict, list)) or len(inline) + indent <= WIDTH:
        return inline
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = ["%s%s: %s" % (pad, json.dumps(k), dumps(v, indent + 2)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"
    items = [pad + dumps(v, indent + 2) for v in value]
    return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"


def save(path, doc):
    with open(path, "w") as f:
        f.write(dumps(doc) + "\n")
