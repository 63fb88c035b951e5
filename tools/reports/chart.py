"""The charts of the measured pages."""


def float_and_double(ratios, title, unit, limit):
    """Two bars for each function, float above double, cut off at the right edge: ratios holds
    sExp and dExp, say, and a bar of `unit` pixels stands for 1."""
    left, step = 80, 24
    names = list(dict.fromkeys(name[1:] for name in ratios))
    height = 50 + step * len(names)
    parts = ['<rect width="100%" height="100%" fill="white"/>',
             f'<text x="{left}" y="16">{title} <tspan fill="#d95f02">float</tspan>,'
             ' <tspan fill="#1f5fa8">double</tspan></text>']
    for row, name in enumerate(names):
        top = 30 + step * row
        parts.append(f'<text x="{left - 6}" y="{top + 14}" text-anchor="end">{name}</text>')
        for letter, colour, y in ("s", "#d95f02", top), ("d", "#1f5fa8", top + 10):
            if ratio := ratios.get(letter + name):
                width = unit * min(ratio, limit)
                parts.append(f'<rect x="{left}" y="{y}" width="{width:.0f}" height="9" fill="{colour}"/>'
                             f'<text x="{left + width + 4:.0f}" y="{y + 8}" font-size="9">{ratio:.1f}</text>')
    parts.append(f'<path d="M{left + unit} 26V{height - 20}" stroke="black" stroke-dasharray="3"/>'
                 f'<text x="{left + unit}" y="{height - 6}" text-anchor="middle">1</text>')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{left + unit * limit + 40}" height="{height}"'
            ' font-family="sans-serif" font-size="12">\n' + "\n".join(parts) + "\n</svg>\n")
