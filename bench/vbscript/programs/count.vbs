Function Count(n)
    Dim i, total
    total = 0
    For i = 1 To n
        total = total + i
    Next
    Count = total
End Function
WScript.Echo Count(20000000)
