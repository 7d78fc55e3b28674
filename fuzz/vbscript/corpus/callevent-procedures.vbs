' Call-event procedures as the client assembles them: global declarations
' first, then one Sub per event, each taking the call as WHcCall.
' Try it:
'   halcyte-vbs --call CallID=7 --call RemoteNumber=5551234 --call CallState=2 \
'       --event OnOffering --event OnConnect --event OnDisconnect examples/scripts/callevent-procedures.vbs
Dim callLog, started, answered
Set callLog = CreateObject("Scripting.Dictionary")
answered = 0

Sub Note(text)
    WScript.Echo FormatDateTime(Now, vbShortTime) & "  " & text
End Sub

Sub OnOffering(WHcCall)
    started = Now
    callLog(WHcCall.CallID) = "offered"
    Note "Call " & WHcCall.CallID & " from " & WHcCall.RemoteNumber & " is ringing"
End Sub

Sub OnConnect(WHcCall)
    answered = answered + 1
    callLog(WHcCall.CallID) = "answered"
    Select Case WHcCall.CallState
        Case 2
            Note "Connected (" & answered & " answered so far)"
        Case Else
            Note "Connect event in state " & WHcCall.CallState
    End Select
End Sub

Sub OnDisconnect(WHcCall)
    Dim seconds
    seconds = DateDiff("s", started, Now)
    If Not callLog.Exists(WHcCall.CallID) Then callLog(WHcCall.CallID) = "unknown"
    Note "Call " & WHcCall.CallID & " ended after " & seconds & " s; it was " & callLog(WHcCall.CallID)
    ' Changes to the call object stay inside this procedure run.
    WHcCall.Comment = "logged"
End Sub
