import QtQuick 2.0
import org.shotcut.qml 1.0

// The RGB Curves effect through melt's frei0r module: a preset file and NAME:VALUE items.
Metadata {
    type: Metadata.Filter
    objectName: "rgbCurvesPreset"
    name: qsTr("RGB Curves (preset)")
    keywords: qsTr("color colour grade tone curves secondary correction preset acv", "search keywords for the RGB Curves filter")
    mlt_service: "frei0r.rgbcurves"
    qml: "ui.qml"
}
