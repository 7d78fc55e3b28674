' Call-pop script: looks the caller up in a small directory and shows who
' is calling, the way a pop into a CRM would.
' Try it:
'   halcyte-vbs --call CallerIdNumber=6175551234 --call CallerIdName=ACME examples/scripts/callpop-lookup.vbs
Option Explicit

Dim directory, number, digits, url, who
Set directory = CreateObject("Scripting.Dictionary")
directory.CompareMode = vbTextCompare
directory.Add "6175551234", "Acme Corp. - Jane Doe (account 1001)"
directory.Add "2125550000", "Globex - front desk"

' Keep only the digits; drop a leading country code 1.
Function DigitsOnly(text)
    Dim re
    Set re = New RegExp
    re.Pattern = "\D"
    re.Global = True
    DigitsOnly = re.Replace(text, "")
    If Len(DigitsOnly) = 11 And Left(DigitsOnly, 1) = "1" Then DigitsOnly = Mid(DigitsOnly, 2)
End Function

Function Pretty(d)
    If Len(d) = 10 Then
        Pretty = "(" & Left(d, 3) & ") " & Mid(d, 4, 3) & "-" & Right(d, 4)
    Else
        Pretty = d
    End If
End Function

number = WhcCall.CallerIdNumber
If number = "" Then number = WhcCall.RemoteNumber
digits = DigitsOnly(number)

If directory.Exists(digits) Then
    who = directory(digits)
ElseIf WhcCall.CallerIdName <> "" Then
    who = WhcCall.CallerIdName & " (not in the directory)"
Else
    who = "Unknown caller"
End If

url = "https://crm.example.com/search?phone=" & Escape(digits) & "&name=" & Escape(who)
WScript.Echo "Incoming call from " & Pretty(digits)
WScript.Echo "Caller: " & who
WScript.Echo "Lookup: " & url
