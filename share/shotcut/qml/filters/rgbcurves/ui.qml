import QtQuick 2.12
import QtQuick.Controls 2.12
import QtQuick.Dialogs 1.3

// The parameters of the frei0r.rgbcurves service: "preset", a shipped look by name or the
// path of a JSON preset, .acv curve file or timeline; "set", NAME:VALUE items separated by
// ";" applied after the preset ("NAME:VALUE" rather than "NAME=VALUE": melt reads a property
// holding "=" as keyframes); and the numeric sliders, 0..1, which leave the preset's values
// alone at their defaults.
Item {
    id: root
    width: 400
    height: 420

    // name, label, default: the numeric frei0r parameters.
    readonly property var sliders: [
        ["split_position", qsTr("Split position"), 0.5],
        ["hue_offset", qsTr("Hue offset"), 0.5],
        ["hue_start", qsTr("Hue start"), 0],
        ["hue_end", qsTr("Hue end"), 1],
        ["saturation_start", qsTr("Saturation start"), 0],
        ["saturation_end", qsTr("Saturation end"), 1],
        ["luma_start", qsTr("Luma start"), 0],
        ["luma_end", qsTr("Luma end"), 1],
        ["strength", qsTr("Strength"), 1]
    ]

    function localPath(url) {
        var text = url.toString()
        if (text.indexOf("file://") === 0)
            text = decodeURIComponent(text.substring(7))
        return text
    }

    Component.onCompleted: {
        if (filter.isNew) {
            filter.set("preset", "")
            filter.set("set", "")
            for (var i = 0; i < sliders.length; ++i)
                filter.set(sliders[i][0], sliders[i][2])
        }
        presetField.text = filter.get("preset")
        setField.text = filter.get("set")
    }

    FileDialog {
        id: presetDialog
        title: qsTr("Open a preset or curve file")
        selectMultiple: false
        nameFilters: [qsTr("Presets, timelines and curve files (*.json *.acv *.curves *.crv *.settings)"), qsTr("All files (*)")]
        onAccepted: {
            presetField.text = root.localPath(presetDialog.fileUrl)
            filter.set("preset", presetField.text)
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Row {
            spacing: 8
            width: parent.width
            Label {
                id: presetLabel
                width: 70
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Preset")
            }
            TextField {
                id: presetField
                objectName: "presetField"
                width: parent.width - presetLabel.width - openButton.width - 2 * parent.spacing
                selectByMouse: true
                placeholderText: qsTr("JSON preset or .acv file")
                onEditingFinished: filter.set("preset", text)
            }
            Button {
                id: openButton
                text: qsTr("Open...")
                onClicked: presetDialog.open()
            }
        }

        Row {
            spacing: 8
            width: parent.width
            Label {
                id: setLabel
                width: 70
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Settings")
            }
            TextField {
                id: setField
                objectName: "setField"
                width: parent.width - setLabel.width - parent.spacing
                selectByMouse: true
                placeholderText: qsTr("NAME:VALUE;NAME:VALUE")
                onEditingFinished: filter.set("set", text)
            }
        }

        Repeater {
            model: root.sliders
            Row {
                spacing: 8
                width: parent.width
                Label {
                    width: 120
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData[1]
                }
                Slider {
                    width: parent.width - 120 - parent.spacing
                    from: 0
                    to: 1
                    value: filter.get(modelData[0]) === "" ? modelData[2] : Number(filter.get(modelData[0]))
                    onMoved: filter.set(modelData[0], value)
                }
            }
        }
    }
}
