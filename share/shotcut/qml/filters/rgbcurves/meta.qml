import QtQuick 2.0
import org.shotcut.qml 1.0

// The RGB Curves effect through melt's frei0r module: a look, preset or timeline file,
// NAME:VALUE items, and keyframeable sliders.
Metadata {
    type: Metadata.Filter
    objectName: "rgbCurvesPreset"
    name: qsTr("RGB Curves (preset)")
    keywords: qsTr("color colour grade tone curves secondary correction preset acv", "search keywords for the RGB Curves filter")
    mlt_service: "frei0r.rgbcurves"
    qml: "ui.qml"
    // The numeric frei0r parameters (0..1), keyframeable; at their defaults they leave the
    // preset's values alone.
    keyframes {
        allowAnimateIn: true
        allowAnimateOut: true
        simpleProperties: ['split_position', 'hue_offset', 'hue_start', 'hue_end', 'saturation_start', 'saturation_end', 'luma_start', 'luma_end', 'strength']
        parameters: [
            Parameter {
                name: qsTr("Split position")
                property: "split_position"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Hue offset")
                property: "hue_offset"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Hue start threshold")
                property: "hue_start"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Hue end threshold")
                property: "hue_end"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Saturation start threshold")
                property: "saturation_start"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Saturation end threshold")
                property: "saturation_end"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Luma start threshold")
                property: "luma_start"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Luma end threshold")
                property: "luma_end"
                isCurve: true
                minimum: 0
                maximum: 1
            },
            Parameter {
                name: qsTr("Strength")
                property: "strength"
                isCurve: true
                minimum: 0
                maximum: 1
            }
        ]
    }
}
