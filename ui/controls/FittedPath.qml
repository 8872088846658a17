import QtQuick
import QtQuick.Shapes

// An icon drawn from open strokes ("M x y L x y …", several M allowed),
// fitted into the item: the strokes' bounding box is scaled uniformly to the
// item less one stroke width and centred, so the stroke never leaves the
// item. Ends are flat, corners mitred, nothing is filled.
Shape {
    id: shape

    property string path
    property color strokeColor: Theme.textSecondary
    property real strokeWidth: 1.5

    readonly property string fittedPath: fit(path, width, height, strokeWidth)

    function fit(source, w, h, stroke) {
        const lines = []
        const tokens = source.trim().split(/[\s,]+/)
        for (let i = 0; i + 2 < tokens.length; i += 3) {
            const point = [Number(tokens[i + 1]), Number(tokens[i + 2])]
            if (tokens[i] === "M" || lines.length === 0)
                lines.push([point])
            else
                lines[lines.length - 1].push(point)
        }
        let minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity
        for (const line of lines)
            for (const [px, py] of line) {
                minX = Math.min(minX, px); maxX = Math.max(maxX, px)
                minY = Math.min(minY, py); maxY = Math.max(maxY, py)
            }
        if (lines.length === 0)
            return ""
        const boxW = Math.max(maxX - minX, 1e-6), boxH = Math.max(maxY - minY, 1e-6)
        const areaW = w - stroke, areaH = h - stroke
        const k = Math.min(areaW / boxW, areaH / boxH)
        const ox = stroke / 2 + (areaW - boxW * k) / 2, oy = stroke / 2 + (areaH - boxH * k) / 2
        let out = []
        for (const line of lines)
            line.forEach((p, i) => out.push((i === 0 ? "M " : "L ") + (ox + (p[0] - minX) * k) + " " + (oy + (p[1] - minY) * k)))
        return out.join(" ")
    }

    // Smooth edges: the path is drawn multisampled.
    layer.enabled: true
    layer.samples: 4
    Accessible.ignored: true

    ShapePath {
        strokeColor: shape.strokeColor
        strokeWidth: shape.strokeWidth
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 4
        PathSvg { path: shape.fittedPath }
    }
}
