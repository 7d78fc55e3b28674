' Call-pop helper: normalises a dialled number with a few dialling rules
' and shows a summary with classes, arrays and error handling.
Option Explicit

Class DialRule
    Public Prefix, Replacement, Description
    Public Function Applies(number)
        Applies = (Left(number, Len(Prefix)) = Prefix)
    End Function
    Public Function Apply(number)
        Apply = Replacement & Mid(number, Len(Prefix) + 1)
    End Function
End Class

Function NewRule(prefix, replacement, description)
    Set NewRule = New DialRule
    NewRule.Prefix = prefix
    NewRule.Replacement = replacement
    NewRule.Description = description
End Function

Dim rules(2), samples, s, i, result, applied
Set rules(0) = NewRule("+1", "1", "North American number in canonical form")
Set rules(1) = NewRule("+", "011", "international number")
Set rules(2) = NewRule("9", "", "outside-line prefix")

samples = Array("+1 (617) 555-1234", "+44 20 7946 0000", "95551234", "")
For Each s In samples
    result = Replace(Replace(Replace(Replace(s, " ", ""), "(", ""), ")", ""), "-", "")
    applied = "no rule"
    For i = 0 To UBound(rules)
        If rules(i).Applies(result) Then
            result = rules(i).Apply(result)
            applied = rules(i).Description
            Exit For
        End If
    Next
    If result = "" Then
        WScript.Echo "(empty number skipped)"
    Else
        WScript.Echo Left(s & Space(20), 20) & " -> " & result & "  [" & applied & "]"
    End If
Next

On Error Resume Next
Dim total
total = CLng("not a number")
If Err.Number <> 0 Then WScript.Echo "Handled error " & Err.Number & ": " & Err.Description
On Error GoTo 0
WScript.Echo "Rules: " & (UBound(rules) + 1) & ", samples: " & (UBound(samples) + 1)
